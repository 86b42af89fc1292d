// EditorResources: the files the editor carries inside the library, as byte arrays that the build
// writes from the files themselves (see cmake/EmbedResources.cmake), so the plug-in needs nothing
// beside its library at run time:
//   editorFont_otf   the editor's typeface (a sans-serif OpenType font, regular style)
//   logoOrvane_png   the maker's logo for the discovery page, PNG 1000 x 570, 8-bit RGBA
//   logoAvid_png     the mark of the discovery page's upper logo pane, PNG 1024 x 338, 8-bit RGBA:
//                    the product's own ("Zonegram Live"), naming no other company
// Both logos are drawn by scripts/draw_logos.py on a transparent ground.
// Code refers to the arrays directly. Read-only; any thread.
#ifndef GUI_VIEWS_EDITORRESOURCES_H
#define GUI_VIEWS_EDITORRESOURCES_H

#include <cstddef>

namespace EditorResources {

extern const unsigned char editorFont_otf[];
extern const std::size_t editorFont_otfSize;
extern const char* const editorFont_otfFileName;

extern const unsigned char logoOrvane_png[];
extern const std::size_t logoOrvane_pngSize;
extern const char* const logoOrvane_pngFileName;

extern const unsigned char logoAvid_png[];
extern const std::size_t logoAvid_pngSize;
extern const char* const logoAvid_pngFileName;

}  // namespace EditorResources

#endif
