// Resource identifiers of the About page: its dialog, icon, controls and title string.
#pragma once

#define IDS_ABOUT_TITLE 1
#define IDD_ABOUT 5240
#define IDI_ABOUT 5241
#define IDC_ABOUT_LINK 5242
#define IDC_ABOUT_ICON 5243
#define IDC_ABOUT_NAME 5244
#define IDC_ABOUT_COPYRIGHT 5245
