// Prints the layout of the C# interop declarations (compiled with ZNTCallbackInterop.cs, run by Mono
// on the build machine) in the form typelib_layout.cpp prints the type library's: the GUIDs, each
// interface's members in table order with their parameter counts and DISPIDs, the enumeration.
using System;
using System.Linq;
using System.Reflection;
using System.Runtime.InteropServices;

static class InteropLayout
{
    static int Main()
    {
        var types = typeof(ZNTCallbackLib.IZNTCallback).Assembly.GetTypes()
                        .Where(t => t.Namespace == "ZNTCallbackLib").OrderBy(t => t.Name, StringComparer.Ordinal);
        foreach (var type in types)
        {
            if (type.IsEnum)
            {
                Console.WriteLine("enum " + type.Name);
                foreach (var value in Enum.GetValues(type).Cast<object>().OrderBy(v => Convert.ToInt32(v)))
                    Console.WriteLine("  " + Enum.GetName(type, value) + " " + Convert.ToInt32(value));
            }
            else if (type.IsInterface)
            {
                PrintInterface(type);
            }
            else
            {
                Console.WriteLine("coclass " + type.Name + " " + Braced(type.GUID));
            }
            Console.WriteLine();
        }
        return 0;
    }

    static string Braced(Guid guid) { return guid.ToString("B").ToUpperInvariant(); }

    static void PrintInterface(Type type)
    {
        var kind = type.GetCustomAttributes(typeof(InterfaceTypeAttribute), false).Cast<InterfaceTypeAttribute>()
                       .Select(a => a.Value).FirstOrDefault();
        bool dispatchable = kind != ComInterfaceType.InterfaceIsIUnknown;
        Console.WriteLine("interface " + type.Name + " " + Braced(type.GUID));
        // The table order is the order of the methods in the metadata, accessors included.
        foreach (var method in type.GetMethods().OrderBy(m => m.MetadataToken))
        {
            string name = method.Name;
            if (name.StartsWith("get_"))
                name = "get " + name.Substring(4);
            else if (name.StartsWith("set_") || name.StartsWith("put_"))
                name = "put " + name.Substring(4);
            bool preserveSig = (method.MethodImplementationFlags & MethodImplAttributes.PreserveSig) != 0;
            int count = method.GetParameters().Length + (!preserveSig && method.ReturnType != typeof(void) ? 1 : 0);
            string line = "  " + name + " " + count;
            if (dispatchable)
                line += " id " + DispIdOf(type, method);
            Console.WriteLine(line);
        }
    }

    static string DispIdOf(Type type, MethodInfo method)
    {
        MemberInfo member = type.GetProperties().FirstOrDefault(p => p.GetGetMethod() == method || p.GetSetMethod() == method);
        var id = (DispIdAttribute)Attribute.GetCustomAttribute(member ?? method, typeof(DispIdAttribute));
        return id != null ? id.Value.ToString() : "none";
    }
}
