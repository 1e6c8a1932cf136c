#pragma once
// Where the geometry page is: the page in the program folder
// ("<program folder>/lumoraplus5/geogebra5.html", as a file URL) while no web host is
// set, else the same page on that host ("http://%s:/lumoraplus5/geogebra5.html").
#include <string>

// The page's file in the program folder.
std::wstring GetGGBPageFile();
std::wstring GetGGBPageAddress(const std::wstring& webHost);
