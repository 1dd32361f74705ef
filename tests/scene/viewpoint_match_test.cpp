// A Viewpoint chosen from a listing, found again after its file changed: by its DEF name, else by
// its description and position; never a guess when that leaves none or several.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "scene/model/viewpoint_match.h"
#include "tests/scene/scene_test_support.h"

namespace {

const char kListed[] = "#VRML V2.0 utf8\n"
                       "DEF Front Viewpoint { position 0 0 10 description \"Front\" }\n"
                       "DEF Side Viewpoint { position 10 0 0 orientation 0 1 0 1.5708 description \"Side\" }\n"
                       "Shape { geometry Box { } }\n";
const char kListedNoDefs[] = "#VRML V2.0 utf8\n"
                             "Viewpoint { position 0 0 10 description \"Front\" }\n"
                             "Viewpoint { position 10 0 0 orientation 0 1 0 1.5708 description \"Side\" }\n";

TEST(ViewpointMatch, TheListingNamesItAsTheListingDoes) {
    EXPECT_EQ(ListedViewpoint(LoadText(kListed), 2).label, "Viewpoint 2 DEF Side, line 3: \"Side\"");
    EXPECT_EQ(ListedViewpoint(LoadText(kListedNoDefs), 1).label, "Viewpoint 1, line 2: \"Front\"");
}

TEST(ViewpointMatch, AChangedFileIsSearchedByWhatIdentifiesTheViewpoint) {
    struct CCase {
        const char* listed;
        int chosen;
        std::string now;
        int found;          // 0: none or several, nothing to write
        const char* error;  // what the refusal says, in part
    } cases[] = {
        // A Viewpoint added before it: found by its DEF name, or its description and position.
        {kListed, 2, "#VRML V2.0 utf8\nDEF Top Viewpoint { position 0 20 0 }\n" + std::string(kListed + 16), 3, ""},
        {kListedNoDefs, 2, "#VRML V2.0 utf8\nViewpoint { position 0 20 0 }\n" + std::string(kListedNoDefs + 16), 3, ""},
        // Moved, but named: still itself; unnamed and moved: no longer known.
        {kListed, 2, "#VRML V2.0 utf8\nDEF Side Viewpoint { position 1 2 3 }\n", 1, ""},
        {kListedNoDefs, 2, "#VRML V2.0 utf8\nViewpoint { position 0 0 10 description \"Front\" }\n"
                           "Viewpoint { position 11 0 0 description \"Side\" }\n",
         0, "Viewpoint 2, line 3: \"Side\" as listed is no longer in it"},
        // Two that fit: both named, nothing chosen.
        {kListedNoDefs, 2, std::string(kListedNoDefs) + "Viewpoint { position 10 0 0 description \"Side\" }\n", 0,
         "could be Viewpoint 2, line 3: \"Side\" or Viewpoint 3, line 4: \"Side\""},
        {kListed, 2, "#VRML V2.0 utf8\nDEF Side Viewpoint {}\nDEF Side Viewpoint {}\n", 0, "could be Viewpoint 1"},
        {kListed, 1, "#VRML V2.0 utf8\nDEF Back Viewpoint {}\n", 0, "DEF Front, line 2: \"Front\" as listed is no longer in it"},
    };
    for (const CCase& c : cases) {
        const CListedViewpoint listed = ListedViewpoint(LoadText(c.listed), c.chosen);
        std::string error;
        EXPECT_EQ(FindListedViewpoint(LoadText(c.now), listed, false, &error), c.found) << c.now;
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        if (c.found == 0) {
            EXPECT_NE(error.find("nothing was written"), std::string::npos) << error;
        }
    }
    // The very version listed: its number holds, even where others look the same.
    const std::string twins = std::string(kListedNoDefs) + "Viewpoint { position 10 0 0 orientation 0 1 0 1.5708 description \"Side\" }\n";
    std::string error;
    EXPECT_EQ(FindListedViewpoint(LoadText(twins), ListedViewpoint(LoadText(twins), 3), true, &error), 3);
}

TEST(ViewpointMatch, AFileVersionChangesWithItsContentEvenAtTheSameSizeAndTime) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         ("ovix-match-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "scene.wrl").string();
    std::ofstream(path) << kListed;
    CFileVersion before, same, after;
    std::string error;
    ASSERT_TRUE(ReadFileVersion(path, &before, &error)) << error;
    ASSERT_TRUE(ReadFileVersion(path, &same, &error)) << error;
    EXPECT_EQ(before, same);
    const auto written = std::filesystem::last_write_time(path);
    std::string swapped = kListed;
    swapped.replace(swapped.find("Front"), 5, "Frony");
    std::ofstream(path) << swapped;
    std::filesystem::last_write_time(path, written);
    ASSERT_TRUE(ReadFileVersion(path, &after, &error)) << error;
    EXPECT_EQ(after.stamp.size, before.stamp.size);
    EXPECT_NE(after.digest, before.digest);
    EXPECT_FALSE(after == before);
    EXPECT_FALSE(ReadFileVersion((folder / "none.wrl").string(), &after, &error));
    std::filesystem::remove_all(folder);
}

}  // namespace
