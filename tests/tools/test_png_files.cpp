// Every program that writes PNG files writes each one whole or not at all:
// when a write, the flush or the close fails (the disk runs full, a file-size
// limit, a missing directory), it says which file and why on one line, ends
// with status 1, leaves neither that file nor a temporary one behind, and the
// files it wrote before stay whole.
#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "tool_run.h"

namespace {

std::set<std::string> names_in(const std::string &dir) {
    std::set<std::string> names;
    if (DIR *dp = opendir(dir.c_str())) {
        while (const dirent *e = readdir(dp))
            if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, "..")) names.insert(e->d_name);
        closedir(dp);
    }
    return names;
}

std::string bytes_of(const std::string &path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// A complete PNG: libpng reads every pixel, and the file ends with IEND.
bool whole_png(const std::string &path) {
    static const char IEND[12] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', (char)0xAE, 0x42, 0x60, (char)0x82};
    const std::string b = bytes_of(path);
    if (b.size() < 12 || std::memcmp(b.data() + b.size() - 12, IEND, 12)) return false;
    std::vector<uint32_t> px;
    int w = 0, h = 0;
    return read_png(path, &px, &w, &h);
}

enum writer { FRAME, SHEET, HOST };
const char *const WRITER_NAMES[] = {"pellowyn-frame", "pellowyn-sheet", "pellowyn --headless"};

// The command that makes the writer write into dir (or into dir/sub).
std::string command(writer w, const std::string &dir) {
    switch (w) {
    case FRAME:
        return std::string(PL_TOOL_FRAME) +
               " --seed 1 --size 64x48 --scale 1 --date '2026-06-10 12:00:00' --frames 4 --every 15 --out " + dir +
               "/f";
    case SHEET:
        return std::string(PL_TOOL_SHEET) + " " + dir + "/sheet.png 1";
    case HOST:
#ifdef PL_HOST_PROGRAM
        // Long enough to reach its third frame even under the sanitizers;
        // every case below stops it sooner.
        return std::string(PL_HOST_PROGRAM) + " --plugin " + PL_SAVER_PATH +
               " --headless --size 64x48 --seconds 5 --every 1 --weather off --out " + dir;
#else
        return "";
#endif
    }
    return "";
}

// The name of the writer's n-th file.
std::string file_name(writer w, int n) {
    char s[32];
    if (w == FRAME) std::snprintf(s, sizeof s, "f-%04d.png", n);
    if (w == SHEET) std::snprintf(s, sizeof s, "sheet.png");
    if (w == HOST) std::snprintf(s, sizeof s, "frame-%05d.png", n);
    return s;
}

// How the writing fails: a file-size limit (the first file for the sheet and
// the host; for the frame tool a limit its first frames fit under), the
// file's name linking to /dev/full, a directory under the file's name, or a
// directory that is not there.
enum failure { SIZE_LIMIT, DEV_FULL, NAME_IS_DIRECTORY, NO_DIRECTORY };
const char *const FAILURE_NAMES[] = {"a file-size limit", "the name links to /dev/full", "a directory under the name",
                                     "no directory"};

TEST(PngFiles, WrittenWholeOrNotAtAll) {
    const struct {
        writer w;
        failure how;
        int at;  // the file that fails; the ones before it are written
        const char *reason;
    } cases[] = {
        {FRAME, SIZE_LIMIT, -1, "File too large"},
        {FRAME, DEV_FULL, 2, "No space left on device"},
        {FRAME, NAME_IS_DIRECTORY, 1, "Is a directory"},
        {FRAME, NO_DIRECTORY, 0, "No such file or directory"},
        {SHEET, SIZE_LIMIT, 0, "File too large"},
        {SHEET, DEV_FULL, 0, "No space left on device"},
        {SHEET, NAME_IS_DIRECTORY, 0, "Is a directory"},
        {SHEET, NO_DIRECTORY, 0, "No such file or directory"},
        {HOST, SIZE_LIMIT, 0, "File too large"},
        {HOST, DEV_FULL, 2, "No space left on device"},
        {HOST, NAME_IS_DIRECTORY, 1, "Is a directory"},
    };
    // The frame tool's files without a limit: the limit is set to let the
    // first ones through, and those must come out the same.
    const std::string ref = make_temp_dir("png");
    ASSERT_FALSE(ref.empty());
    ASSERT_EQ(run_in("", command(FRAME, ref), 0).status, 0);
    std::vector<std::string> ref_files;
    for (int n = 0; n < 4; n++) ref_files.push_back(bytes_of(ref + "/" + file_name(FRAME, n)));
    remove_dir(ref);
    // The last frame larger than every one before it fails, the others fit.
    int frame_at = -1;
    size_t frame_limit = 0, largest = ref_files[0].size();
    for (int n = 1; n < 4; n++) {
        if (ref_files[n].size() > largest) {
            frame_at = n;
            frame_limit = largest;
        }
        largest = std::max(largest, ref_files[n].size());
    }
    ASSERT_GE(frame_at, 1) << "no frame is larger than the ones before it: choose another scene";

    for (const auto &c : cases) {
        if (command(c.w, "").empty()) continue;
        SCOPED_TRACE(std::string(WRITER_NAMES[c.w]) + ", " + FAILURE_NAMES[c.how]);
        const std::string dir = make_temp_dir("png");
        ASSERT_FALSE(dir.empty());
        const int at = c.at >= 0 ? c.at : frame_at;
        std::string out = dir;  // where the writer is told to write
        std::set<std::string> left;  // what the directory holds at the end
        long long limit = 0;
        if (c.how == SIZE_LIMIT) limit = c.w == FRAME ? (long long)frame_limit : 600;
        if (c.how == DEV_FULL) {
            ASSERT_EQ(symlink("/dev/full", (dir + "/" + file_name(c.w, at)).c_str()), 0);
            left.insert(file_name(c.w, at));
        }
        if (c.how == NAME_IS_DIRECTORY) {
            ASSERT_EQ(mkdir((dir + "/" + file_name(c.w, at)).c_str(), 0777), 0);
            left.insert(file_name(c.w, at));
        }
        if (c.how == NO_DIRECTORY) out = dir + "/none";
        for (int n = 0; n < at; n++) left.insert(file_name(c.w, n));

        const tool_outcome o = run_in("", command(c.w, out), limit);
        EXPECT_EQ(o.status, 1) << o.err;
        EXPECT_EQ(lines(o.err), 1) << o.err;
        const std::string failed = out + "/" + file_name(c.w, at);
        EXPECT_NE(o.err.find("cannot write " + failed + ": " + c.reason), std::string::npos) << o.err;
        EXPECT_EQ(names_in(dir), left);
        for (int n = 0; n < at; n++) {
            const std::string path = dir + "/" + file_name(c.w, n);
            EXPECT_TRUE(whole_png(path)) << path;
            if (c.w == FRAME) {
                EXPECT_EQ(bytes_of(path), ref_files[n]) << path;
            }
        }
        remove_dir(dir);
    }
}

// A written file is made as opening it for writing would make it: a new one
// with the umask's permissions, an existing one keeping its own, and a name
// that links to a file writes that file and keeps the link.
TEST(PngFiles, MadeWithThePermissionsOpeningGives) {
    const std::string dir = make_temp_dir("png");
    ASSERT_FALSE(dir.empty());
    const std::string sheet = std::string(PL_TOOL_SHEET) + " ", box = " 1 0 0 20 10";
    ASSERT_EQ(run_in("", sheet + dir + "/new.png" + box, 0, 027).status, 0);
    struct stat st {};
    ASSERT_EQ(stat((dir + "/new.png").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    const std::string before = bytes_of(dir + "/new.png");
    ASSERT_EQ(chmod((dir + "/new.png").c_str(), 0604), 0);
    ASSERT_EQ(symlink("new.png", (dir + "/link.png").c_str()), 0);
    ASSERT_EQ(run_in("", sheet + dir + "/link.png 2 0 0 20 10", 0, 077).status, 0);
    ASSERT_EQ(lstat((dir + "/link.png").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(stat((dir + "/new.png").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0604u);
    EXPECT_TRUE(whole_png(dir + "/new.png"));
    EXPECT_NE(bytes_of(dir + "/new.png"), before);  // the picture at scale 2 went through the link
    EXPECT_EQ(names_in(dir), (std::set<std::string>{"new.png", "link.png"}));
    remove_dir(dir);
}

}  // namespace
