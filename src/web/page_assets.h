// The files of the browser page, built into the program: the server serves
// exactly these and nothing from the file system.
#pragma once

#include <span>
#include <string_view>

struct PageAsset {
  std::string_view path;
  std::string_view contentType;
  std::string_view bytes;
};

// Every file the page needs, built into the program; "/" is the page.
std::span<const PageAsset> PageAssets();
