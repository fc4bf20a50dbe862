// SPDX-License-Identifier: Apache-2.0
// Where batch mode writes: descriptors named as files (/dev/stdout, /dev/fd/N, "-") written
// where they stand, and a replaced file that keeps its owner, mode, attributes, hard links and
// a name of any legal length.
#include "app/batch_files.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <filesystem>
#include <map>

#include <gtest/gtest.h>

#include "app/batch.h"
#include "engine/glossary/glossary.h"
#include "tests/scratch_folder.h"
#include "tests/test_text.h"

namespace morvane {
namespace {

namespace fs = std::filesystem;
using test::Big5;
using test::Gbk;

// Drives the built program through sh -c scripts and through RunCommandLine. It checks where the
// output goes when the destination is a descriptor or a name for one, and what survives when an
// existing file is replaced. ShellCases pairs each script with the exact files the scratch folder
// must hold afterwards, and BatchShell runs each script with the binary in $M, quoting every piece
// with ShellQuoted. The Replacing fixture converts with the same code page on both sides, so only
// the handling of the destination is under test. Its TearDown turns unnamed temporaries back on,
// because several tests switch them off through DestinationFile.
std::string ShellQuoted(const std::string& text) {
    // Single quotes keep everything literal except a quote itself, so each quote closes the run,
    // adds an escaped quote and reopens it: it's becomes 'it'\''s'.
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// A shell script run in the scratch folder, with the program as "$M".
struct ShellCase {
    const char* name;
    const char* script;
    std::map<std::string, std::string> files; // every file the folder holds afterwards
};

// Lets test listings show the row's name instead of its fields.
void PrintTo(const ShellCase& c, std::ostream* os) {
    *os << c.name;
}

// kIn is the GBK source that every shell case converts with /B; kOut is the BIG5 text expected
// wherever the output lands.
const std::string kIn = Gbk("中国");
const std::string kOut = Big5("中國");

std::vector<ShellCase> ShellCases() {
    // The expected map is the whole folder apart from in.txt, so a truncated or replaced f, or a
    // leftover temporary, fails the case. When a and b are echoed around the run, the output must
    // land between them, at the offset the descriptor shares. In the two closed-descriptor cases,
    // POSIX would hand the lowest free number to the next file opened, so the program's opening of
    // f could take descriptor 0 or 1. f must therefore keep kIn.
    return {
        {"AppendingStandardOutputKeepsWhatTheFileHeld",
         "printf 'old\\n' > f; \"$M\" /B /S in.txt /D /dev/stdout >> f",
         {{"f", "old\n" + kOut}}},
        {"StandardOutputIsWrittenWhereItStands",
         "{ echo a; \"$M\" /B /S in.txt /D /dev/stdout; echo b; } > f",
         {{"f", "a\n" + kOut + "b\n"}}},
        {"StandardOutputAPipe", "\"$M\" /B /S in.txt /D /dev/stdout | cat > f", {{"f", kOut}}},
        {"StandardError",
         "{ echo a; \"$M\" /B /S in.txt /D /dev/stderr 2>&1; } > f",
         {{"f", "a\n" + kOut}}},
        {"DevFd",
         "printf 'old\\n' > f; \"$M\" /B /S in.txt /D /dev/fd/3 3>> f",
         {{"f", "old\n" + kOut}}},
        {"ProcSelfFd",
         "{ echo a; \"$M\" /B /S in.txt /D /proc/self/fd/1; echo b; } > f",
         {{"f", "a\n" + kOut + "b\n"}}},
        {"LinkToStandardOutput",
         "ln -s /dev/stdout l; { echo a; \"$M\" /B /S in.txt /D l; echo b; } > f; rm l",
         {{"f", "a\n" + kOut + "b\n"}}},
        {"AnotherProcessDescriptor",
         "{ echo a; \"$M\" /B /S in.txt /D /proc/$$/fd/1; echo b; } > f",
         {{"f", "a\n" + kOut + "b\n"}}},
        {"DashReadsStandardInputAndWritesStandardOutput",
         "\"$M\" /B /S - /D - < in.txt > f",
         {{"f", kOut}}},
        {"DashAfterWhatWasAlreadyWritten",
         "{ echo a; \"$M\" /B /S in.txt /D -; } > f",
         {{"f", "a\n" + kOut}}},
        {"StandardInputAPipe", "cat in.txt | \"$M\" /B /S /dev/stdin /D f", {{"f", kOut}}},
        {"StandardInputReadFromWhereItStands",
         "{ printf 'skip\\n'; cat in.txt; } > g; { read line; \"$M\" /B /S /dev/stdin /D f; } < g; "
         "rm g",
         {{"f", kOut}}},
        {"SourceAppendedToItselfIsReadFirst",
         "cp in.txt f; \"$M\" /B /S f /D /dev/stdout >> f",
         {{"f", kIn + kOut}}},
        {"ClosedStandardOutputIsNeverTheSource",
         "cp in.txt f; \"$M\" /B /S f /D /dev/stdout >&-",
         {{"f", kIn}}},
        {"ClosedStandardInputIsNeverTheSource",
         "cp in.txt f; \"$M\" /B /S /dev/stdin /D g <&- > /dev/null; cat g > h; rm g",
         {{"f", kIn}, {"h", ""}}},
    };
}

// Scratch folder plus a ShellCase parameter; the non-parameterised descriptor test below uses it
// as a plain fixture too.
class BatchShell : public test::ScratchFolder, public testing::WithParamInterface<ShellCase> {};

TEST_P(BatchShell, WritesIntoTheDescriptorAndLosesNothing) {
    const ShellCase& c = GetParam();
    Write("in.txt", kIn);
    // The script runs from inside the folder so it can use bare names. Its standard error goes to
    // a file beside the folder, not in it, so that file stays out of the listing compared below.
    const std::string command = "cd " + ShellQuoted(dir.string()) +
                                " && M=" + ShellQuoted(MORVANE_BINARY) + " sh -c " +
                                ShellQuoted(c.script) + " 2>" + ShellQuoted(dir.string() + ".err");
    const int status = std::system(command.c_str());
    std::ifstream errors(dir.string() + ".err");
    const std::string err((std::istreambuf_iterator<char>(errors)), {});
    // sh -c returns its last command's status, which must be zero; the captured standard error is
    // printed when it is not.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << ": " << err;
    std::map<std::string, std::string> found;
    // in.txt is left out of the map and checked on its own below, so each case lists only what the
    // script left.
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().filename() != "in.txt")
            found[entry.path().filename().string()] = Read(entry.path().filename().string());
    EXPECT_EQ(found, c.files);
    EXPECT_EQ(Read("in.txt"), kIn);
}

// Gives each instance its row's name, so each script is listed by name.
INSTANTIATE_TEST_SUITE_P(Cases, BatchShell, testing::ValuesIn(ShellCases()),
                         [](const auto& row) { return std::string(row.param.name); });

// A descriptor that is closed, or open only for reading, is no destination and no new file.
TEST_F(BatchShell, DescriptorNotOpenForTheRunFailsAsSuch) {
    Write("in.txt", kIn);
    const int readOnly = ::open(Path("in.txt").c_str(), O_RDONLY);
    ASSERT_GE(readOnly, 0);
    // readOnly is open in this process but cannot be written to; readOnly + 100 is taken as a
    // number no descriptor holds, giving a closed one.
    const std::string closed = "/dev/fd/" + std::to_string(readOnly + 100);
    CGlossary glossary;
    // Three pairs: writing to a closed descriptor, writing to one open only for reading, and
    // reading from a closed one. Each must fail with strerror(EBADF)'s text and must not create
    // the path it names.
    for (const auto& [source, destination] : std::vector<std::pair<std::string, std::string>>{
             {Path("in.txt"), closed},
             {Path("in.txt"), "/proc/self/fd/" + std::to_string(readOnly)},
             {closed, Path("out.txt")}}) {
        const BatchResult result =
            RunCommandLine("/B /S \"" + source + "\" /D \"" + destination + "\"", glossary);
        EXPECT_EQ(result.exitCode, kExitFailure) << source << " " << destination;
        EXPECT_NE(result.message.find("Bad file descriptor"), std::string::npos) << result.message;
    }
    ::close(readOnly);
    // Nothing may have reached in.txt through the read-only descriptor, and no file named after a
    // descriptor may appear.
    EXPECT_EQ(Read("in.txt"), kIn);
    ExpectOnlyFiles({"in.txt"});
}

class Replacing : public test::ScratchFolder {
  protected:
    // AllowUnnamedTemporaries is a static setting, so restoring the default here keeps one test's
    // choice out of the next test.
    void TearDown() override {
        DestinationFile::AllowUnnamedTemporaries(true);
        ScratchFolder::TearDown();
    }
    BatchResult Convert(const std::string& source, const std::string& destination) const {
        // The same code page on both sides, so "new" comes out as "new" and each test sees only
        // how the destination is written.
        return RunCommandLine("/X 28591 28591 /S \"" + Path(source) + "\" /D \"" +
                                  Path(destination) + "\"",
                              glossary);
    }
    // lstat reports a symbolic link as itself. A failed call counts as a failed expectation and
    // returns the zeroed struct.
    struct stat Status(const std::string& name) const {
        struct stat info {};
        EXPECT_EQ(::lstat(Path(name).c_str(), &info), 0) << name;
        return info;
    }

    CGlossary glossary;
};

// chown gives these ids to the destination before the run. A file newly created by root would
// carry root's ids, so finding these afterwards shows they were carried over.
constexpr uid_t kUser = 12345;
constexpr gid_t kGroup = 12346;

TEST_F(Replacing, KeepsOwnerGroupAndSetUserIdWhereAllowed) {
    // Only root can hand a file to another user, so other users skip.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give the file to another user";
    Write("in.txt", "new");
    Write("out.txt", "old");
    ASSERT_EQ(::chown(Path("out.txt").c_str(), kUser, kGroup), 0);
    // 04755 is set-user-ID plus rwxr-xr-x; masking with 07777 below compares exactly these bits.
    ASSERT_EQ(::chmod(Path("out.txt").c_str(), 04755), 0);
    const BatchResult result = Convert("in.txt", "out.txt");
    ASSERT_EQ(result.exitCode, kExitOk) << result.message;
    EXPECT_EQ(Read("out.txt"), "new");
    const struct stat info = Status("out.txt");
    EXPECT_EQ(info.st_uid, kUser);
    EXPECT_EQ(info.st_gid, kGroup);
    EXPECT_EQ(info.st_mode & 07777, 04755u);
}

TEST_F(Replacing, OwnerThatCannotBeKeptTakesNoSetUserOrGroupId) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as two other users";
    // A folder that kUser may write in, holding another user's set-ID file open to all.
    Write("in.txt", "new");
    Write("out.txt", "old");
    // The folder belongs to kUser, so the child running as kUser can write in it. The file belongs
    // to kUser + 1, an owner the child cannot give to a new file.
    ASSERT_EQ(::chown(dir.c_str(), kUser, kUser), 0);
    ASSERT_EQ(::chown(Path("out.txt").c_str(), kUser + 1, kUser), 0);
    ASSERT_EQ(::chmod(Path("out.txt").c_str(), 06777), 0);
    // The conversion runs in a forked child that drops to kUser. Supplementary groups are cleared
    // and the group is set before the user, because after setuid the process could no longer
    // change its groups. Exit 100 marks a failed switch and is not kExitOk.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(kUser) != 0 || ::setuid(kUser) != 0)
            ::_exit(100);
        ::_exit(Convert("in.txt", "out.txt").exitCode);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), kExitOk);
    EXPECT_EQ(Read("out.txt"), "new");
    const struct stat info = Status("out.txt");
    // The replaced file now belongs to the child's user. Its 06777 became 0777: set-user-ID and
    // set-group-ID are dropped along with the owner, while the permission bits stay.
    EXPECT_EQ(info.st_uid, kUser);
    EXPECT_EQ(info.st_mode & 07777, 0777u);
}

// An ACL giving kUser read access: user::rw- user:12345:r-- group::r-- mask::r-- other::---.
std::string AclBytes() {
    // u16 writes the low byte first and u32 the low half first, so every field is little-endian. A
    // 32-bit 2 leads, then each entry's three numbers follow as 16, 16 and 32 bits.
    std::string bytes;
    auto u16 = [&bytes](unsigned v) {
        bytes += char(v & 0xff);
        bytes += char(v >> 8);
    };
    auto u32 = [&](unsigned v) {
        u16(v & 0xffff);
        u16(v >> 16);
    };
    u32(2);
    const unsigned entries[][3] = {{0x01, 6, 0xffffffff},
                                   {0x02, 4, kUser},
                                   {0x04, 4, 0xffffffff},
                                   {0x10, 4, 0xffffffff},
                                   {0x20, 0, 0xffffffff}};
    for (const auto& e : entries) {
        u16(e[0]);
        u16(e[1]);
        u32(e[2]);
    }
    return bytes;
}

std::string Attribute(const std::string& path, const char* name) {
    // 256 bytes holds the short values set here. A missing attribute or a larger value makes
    // lgetxattr return -1, shown as (none).
    char value[256];
    const ssize_t size = ::lgetxattr(path.c_str(), name, value, sizeof value);
    return size < 0 ? "(none)" : std::string(value, static_cast<std::size_t>(size));
}

TEST_F(Replacing, KeepsExtendedAttributesAndAcl) {
    Write("in.txt", "new");
    Write("out.txt", "old");
    const std::string acl = AclBytes();
    // A file system without user attributes or POSIX ACLs refuses lsetxattr, and the test skips.
    if (::lsetxattr(Path("out.txt").c_str(), "user.morvane", "kept", 4, 0) != 0 ||
        ::lsetxattr(Path("out.txt").c_str(), "system.posix_acl_access", acl.data(), acl.size(),
                    0) != 0)
        GTEST_SKIP() << "the file system holds no extended attributes or ACLs";
    // The ACL is compared as read back after setting, so the check is of what the file system
    // holds, not of the bytes handed in.
    const std::string aclSet = Attribute(Path("out.txt"), "system.posix_acl_access");
    const BatchResult result = Convert("in.txt", "out.txt");
    ASSERT_EQ(result.exitCode, kExitOk) << result.message;
    EXPECT_EQ(Read("out.txt"), "new");
    EXPECT_EQ(Attribute(Path("out.txt"), "user.morvane"), "kept");
    EXPECT_EQ(Attribute(Path("out.txt"), "system.posix_acl_access"), aclSet);
    // With a mask entry, the group bits of the mode show the mask: user rw-, mask r-- and other
    // --- make 0640.
    EXPECT_EQ(Status("out.txt").st_mode & 0777, 0640u);
}

TEST_F(Replacing, HardLinkedFileIsWrittenInPlaceForAllItsNames) {
    // Both kinds of temporary must keep the inode. Hard links share one inode, so a rename over
    // out.txt would leave alias.txt with the old text.
    for (const bool unnamed : {true, false}) {
        DestinationFile::AllowUnnamedTemporaries(unnamed);
        // These files are left over from the previous pass; create_hard_link fails if alias.txt
        // already exists.
        fs::remove(Path("out.txt"));
        fs::remove(Path("alias.txt"));
        Write("in.txt", "new contents");
        // The old text is longer than the new, so the file must also be truncated, or alias.txt
        // would keep the old tail.
        Write("out.txt", "old contents, longer than the new");
        fs::create_hard_link(Path("out.txt"), Path("alias.txt"));
        const ino_t inode = Status("out.txt").st_ino;
        const BatchResult result = Convert("in.txt", "out.txt");
        ASSERT_EQ(result.exitCode, kExitOk) << result.message;
        EXPECT_EQ(Read("alias.txt"), "new contents");
        EXPECT_EQ(Status("out.txt").st_ino, inode);
        EXPECT_EQ(Status("out.txt").st_nlink, 2u);
        ExpectOnlyFiles({"in.txt", "out.txt", "alias.txt"});

        // A conversion that fails leaves every name's contents as they were.
        fs::create_symlink("/proc/self/mem", Path("unreadable"));
        EXPECT_EQ(Convert("unreadable", "alias.txt").exitCode, kExitFailure);
        // The new text was written through alias.txt and is checked through out.txt: the failure
        // left the shared inode alone.
        EXPECT_EQ(Read("out.txt"), "new contents");
        ExpectOnlyFiles({"in.txt", "out.txt", "alias.txt", "unreadable"});
        fs::remove(Path("unreadable"));
    }
}

TEST_F(Replacing, HardLinkedSourceConvertedOntoItself) {
    // Both names are one inode. The destination must not be emptied before the source is read, or
    // the output would be empty.
    Write("same.txt", Gbk("中国"));
    fs::create_hard_link(Path("same.txt"), Path("alias.txt"));
    const BatchResult result = RunCommandLine(
        "/B /S \"" + Path("same.txt") + "\" /D \"" + Path("alias.txt") + "\"", glossary);
    ASSERT_EQ(result.exitCode, kExitOk) << result.message;
    EXPECT_EQ(Read("same.txt"), Big5("中國"));
}

// Names of the longest lengths a folder takes, new and replaced, with either kind of temporary.
TEST_F(Replacing, DestinationNamesUpToTheLongestLegal) {
    Write("in.txt", "new");
    // 80 copies of a three-byte UTF-8 character: 240 bytes, or 244 with .txt.
    std::string chinese;
    for (int i = 0; i < 80; ++i)
        chinese += "中";
    for (const std::string& name :
         {std::string(239, 'a'), chinese + ".txt", std::string(254, 'b'), std::string(255, 'c')}) {
        for (const bool unnamed : {true, false}) {
            DestinationFile::AllowUnnamedTemporaries(unnamed);
            // The first run creates the file and the second replaces it.
            for (const char* run : {"new file", "replaced"}) {
                const BatchResult result = Convert("in.txt", name);
                EXPECT_EQ(result.exitCode, kExitOk)
                    << name.size() << " bytes, " << run << ": " << result.message;
                EXPECT_EQ(Read(name), "new");
            }
            // Only in.txt and the named file may remain, with either kind of temporary.
            EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);
            fs::remove(Path(name));
        }
    }
}

TEST_F(Replacing, NamedTemporaryIsGoneAfterSuccessAndFailure) {
    // Named temporaries only: each one is a real entry in the folder and must be removed on
    // success and on failure.
    DestinationFile::AllowUnnamedTemporaries(false);
    Write("in.txt", "new");
    Write("out.txt", "old");
    ASSERT_EQ(Convert("in.txt", "out.txt").exitCode, kExitOk);
    ExpectOnlyFiles({"in.txt", "out.txt"});
    fs::create_symlink("/proc/self/mem", Path("unreadable"));
    EXPECT_EQ(Convert("unreadable", "out.txt").exitCode, kExitFailure);
    // The failed run kept the previous result.
    EXPECT_EQ(Read("out.txt"), "new");
    ExpectOnlyFiles({"in.txt", "out.txt", "unreadable"});
}

} // namespace
} // namespace morvane
