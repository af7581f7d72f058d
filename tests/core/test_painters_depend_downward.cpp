// The painters stand on the engine core and never on the compositor that
// calls them: every quoted include of a painter folder names its own
// folder, src/core/, pl_engine.h or one of the few sibling services the
// painters are allowed (the piers' pier_near, the holiday trim), and the
// core includes nothing from the folders above it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// src/, found from this file's own path (tests/core/ lies beside it).
fs::path source_root() { return fs::path(__FILE__).parent_path().parent_path().parent_path() / "src"; }

// The quoted includes of one file.
std::vector<std::string> quoted_includes(const fs::path &p) {
    std::vector<std::string> out;
    std::ifstream in(p);
    std::string line;
    while (std::getline(in, line)) {
        const size_t a = line.find_first_not_of(" \t");
        if (a == std::string::npos || line.compare(a, 8, "#include") != 0) continue;
        const size_t q0 = line.find('"', a + 8);
        if (q0 == std::string::npos) continue;
        const size_t q1 = line.find('"', q0 + 1);
        if (q1 == std::string::npos) continue;
        out.push_back(line.substr(q0 + 1, q1 - q0 - 1));
    }
    return out;
}

struct folder_rule {
    const char *folder;
    std::set<std::string> siblings;  // headers of other painter folders it may use
};

const folder_rule RULES[] = {
    {"backdrop", {}},
    {"rides", {}},
    {"underground", {}},
    {"holidays", {"backdrop/pl_backdrop.h"}},
    {"panels", {"backdrop/pl_backdrop.h", "holidays/pl_holidays.h"}},
    {"core", {}},
};

// Whether folder f may include `inc`.
bool allowed(const folder_rule &r, const fs::path &dir, const std::string &inc) {
    const std::string f = r.folder;
    if (inc == "pl_engine.h" || inc == "../pl_engine.h") return true;
    if (inc.find('/') == std::string::npos) return fs::exists(dir / inc);  // its own header
    if (inc.rfind(f + "/", 0) == 0 || inc.rfind("core/", 0) == 0) return true;
    return r.siblings.count(inc) > 0;
}

TEST(PaintersDependDownward, NoFolderIncludesALayerAboveIt) {
    const fs::path src = source_root();
    ASSERT_TRUE(fs::is_directory(src / "core")) << src;
    for (const folder_rule &r : RULES) {
        const fs::path dir = src / r.folder;
        ASSERT_TRUE(fs::is_directory(dir)) << dir;
        size_t files = 0;
        for (const auto &e : fs::directory_iterator(dir)) {
            const std::string ext = e.path().extension().string();
            if (ext != ".h" && ext != ".cpp") continue;
            ++files;
            for (const std::string &inc : quoted_includes(e.path()))
                EXPECT_TRUE(allowed(r, dir, inc)) << e.path().filename() << " in " << r.folder << " includes " << inc;
        }
        EXPECT_GT(files, 0u) << r.folder;
    }
}

// The rule itself: an include of the compositor, of another painter's
// inner header or of a sibling the folder is not given is refused.
TEST(PaintersDependDownward, TheRuleRefusesUpwardAndSidewaysIncludes) {
    const fs::path src = source_root();
    const folder_rule &underground = RULES[2], &panels = RULES[4], &core = RULES[5];
    const struct {
        const folder_rule *r;
        const char *inc;
        bool ok;
    } CASES[] = {
        {&underground, "compositor/cover.h", false},
        {&underground, "compositor/lake_parts.h", false},
        {&underground, "panels/panel_util.h", false},
        {&underground, "core/frame_ctx.h", true},
        {&underground, "underground/board_clip.h", true},
        {&panels, "compositor/pl_comp.h", false},
        {&panels, "backdrop/bg_internal.h", false},
        {&panels, "backdrop/pl_backdrop.h", true},
        {&core, "compositor/cover.h", false},
        {&core, "panels/pl_panels.h", false},
        {&core, "pl_draw.h", true},
    };
    for (const auto &c : CASES)
        EXPECT_EQ(allowed(*c.r, src / c.r->folder, c.inc), c.ok) << c.r->folder << " " << c.inc;
}

}  // namespace
