// The DirectShow base classes of the project, in one include.
#pragma once

#include <windows.h>

#include <dshow.h>

#include "amevent.h"
#include "base_filter.h"
#include "base_input_pin.h"
#include "base_output_pin.h"
#include "base_pin.h"
#include "comptr.h"
#include "critsec.h"
#include "hresult.h"
#include "mediatype.h"
#include "pos_pass_thru.h"
#include "trans_in_place_filter.h"
#include "transform_filter.h"
#include "transform_pins.h"
#include "unique_handle.h"
#include "unknown.h"
