// The listing of a scene's Viewpoints: one entry per place, in file order, as text for people
// or as one JSON object per line for scripts.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "scene/model/scene_model.h"

struct CListingOptions {
    bool json = false;
    // Decimals of the computed numbers (the world frame). Text always rounds them, two decimals
    // unless told; JSON gives them in full unless told.
    std::optional<int> decimals;
};

void AppendListing(const CSceneModel& model, const CListingOptions& options, std::string& out);
// The first line of the text listing's entry for places[index], without its line end:
// `2 Viewpoint DEF Side, line 3: "Side"`.
std::string ListingHeading(const CSceneModel& model, std::size_t index);

// How a path names one step (listing.cpp's JSON "path", House/Door): the Inline's DEF name, or
// its number (from 1) where that name is not unique in its file or there is none; the same
// for the Viewpoint of places[index].
std::string InlinePathStep(const CSceneModel& model, std::size_t inlineIndex);
std::string EntryPathStep(const CSceneModel& model, std::size_t index);

// A description's text from its written value: a classic string's quotes and escapes, an XML
// attribute's entities, undone.
std::string DescriptionText(const CWrittenField& field, CSceneEncoding encoding,
                            CXmlCharset charset = CXmlCharset::kUtf8);
// A field's text on one line: runs of white space (line ends included) become one space.
std::string OneLine(std::string_view text);
// What a field holds when it is absent.
std::string_view DefaultFieldText(std::string_view node, std::string_view field);
