// The Core connection's rules that need no server and no display.
#include "core/credentials.h"
#include "core/http_client.h"
#include "core/json_values.h"
#include "core/master_token.h"
#include "core/path_encoding.h"
#include "core/probe_rules.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace json = boost::json;
using namespace halvorine;

// The table expects booleans as they are, and numbers to be true when nonzero. For strings, after
// leading blanks, y, Y, t or T means true. Otherwise an optional sign and any zeros are skipped
// and a digit 1 to 9 means true, so "-0009" is true while "000", "+" and "0x1" are false. null,
// arrays and objects are false.
TEST(TruthValue, ReadsFlagsTheWayTheCoreWritesThem) {
    struct Case {
        const char* json;
        bool truth;
    } cases[] = {
        {"true", true},       {"false", false},     {"1", true},        {"0", false},
        {"-3", true},         {"0.5", true},        {"0.0", false},     {"\"yes\"", true},
        {"\"Y\"", true},      {"\"  +007\"", true}, {"\"0x1\"", false}, {"\"-0009\"", true},
        {"\"false\"", false}, {"\"\"", false},      {"\"   \"", false}, {"\"true\"", true},
        {"\"no\"", false},    {"null", false},      {"[]", false},      {"[1]", false},
        {"{}", false},        {"\"000\"", false},   {"\"+\"", false},   {"\"\\tTrue\"", true},
    };
    for (const auto& c : cases) {
        json::value value = json::parse(c.json);
        EXPECT_EQ(truthValue(&value), c.truth) << c.json;
    }
    // A null pointer and a missing key both read as false.
    EXPECT_FALSE(truthValue(nullptr));
    EXPECT_FALSE(truthValue(json::object{}, "configured"));
}

TEST(Str, IsTheStringOrEmpty) {
    json::object object{{"name", "Kitchen"}, {"n", 3}, {"null", nullptr}, {"list", json::array{}}};
    EXPECT_EQ(Str(object, "name"), "Kitchen");
    // Present keys holding numbers, null or arrays give "" just as a missing key does.
    for (const char* key : {"missing", "n", "null", "list"})
        EXPECT_EQ(Str(object, key), "") << key;
}

// Unreserved characters, the sub-delimiters, ':', '@' and '/' are kept. Every other byte of the
// UTF-8 form becomes %XX in uppercase hex, so "Ça" becomes %C3%87a.
TEST(PathEncoding, KeepsThePathCharactersAndEscapesTheRest) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"alb-001", "alb-001"},
        {"alb 003", "alb%20003"},
        {"zone:living room", "zone:living%20room"},
        {"a/b", "a/b"},
        {"!$&'()*+,-./:=@_~", "!$&'()*+,-./:=@_~"},
        {"?#[]%\"<>\\^`{|}", "%3F%23%5B%5D%25%22%3C%3E%5C%5E%60%7B%7C%7D"},
        {"Ça", "%C3%87a"},
        {"♫", "%E2%99%AB"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(encodePathComponent(c.in), c.out) << c.in;
}

// Only status 200 with a JSON object answers: a truthy "configured" means SignIn, anything else in
// it OfferSetup. A non-object, a missing body or another status means NotAnswering.
TEST(ProbeRules, OnlyAnObjectWith200Answers) {
    auto reply = [](const char* text) { return std::optional<json::value>(json::parse(text)); };
    EXPECT_EQ(probeOutcome(reply(R"({"configured": true})"), 200), ProbeOutcome::SignIn);
    EXPECT_EQ(probeOutcome(reply(R"({"configured": "yes"})"), 200), ProbeOutcome::SignIn);
    for (const char* text : {R"({"configured": false})", "{}", R"({"configured": null})"})
        EXPECT_EQ(probeOutcome(reply(text), 200), ProbeOutcome::OfferSetup) << text;
    EXPECT_EQ(probeOutcome(reply(R"({"configured": true})"), 503), ProbeOutcome::NotAnswering);
    EXPECT_EQ(probeOutcome(reply("[true]"), 200), ProbeOutcome::NotAnswering);
    EXPECT_EQ(probeOutcome(std::nullopt, 200), ProbeOutcome::NotAnswering);
    EXPECT_EQ(probeOutcome(std::nullopt, 0), ProbeOutcome::NotAnswering);

    // The delay steps from 6000 ms to 18000 ms between attempts 19 and 20.
    EXPECT_EQ(retryDelayMs(0), 6000u);
    EXPECT_EQ(retryDelayMs(19), 6000u);
    EXPECT_EQ(retryDelayMs(20), 18000u);
    // Ports 8080 and 18080 come back as they are, while another port such as 43211 gives 18080.
    EXPECT_EQ(portOfBaseURL("http://127.0.0.1:8080"), 8080);
    EXPECT_EQ(portOfBaseURL("http://127.0.0.1:18080"), 18080);
    EXPECT_EQ(portOfBaseURL("http://127.0.0.1:43211"), 18080);
}

// Only an object or array at the top level decodes, with surrounding whitespace allowed. Scalars,
// an empty body, truncated JSON and HTML give nothing.
TEST(JsonBody, DecodesOnlyAnObjectOrAnArray) {
    struct Case {
        std::string body;
        bool decoded;
    } cases[] = {{"{}", true},        {"[1,2]", true},   {"", false},
                 {"\"text\"", false}, {"42", false},     {"null", false},
                 {"{\"a\":", false},  {"<html>", false}, {" {\"a\": 1} ", true}};
    for (const auto& c : cases)
        EXPECT_EQ(decodeJsonBody(c.body.data(), c.body.size()).has_value(), c.decoded) << c.body;
}

// Each password is checked for exactly 48 characters from the base64 alphabet, with no '='
// padding.
TEST(Credentials, GeneratedPasswordsAre48Base64Characters) {
    for (int i = 0; i < 20; ++i) {
        auto password = generatePassword();
        ASSERT_TRUE(password);
        EXPECT_EQ(password->size(), 48u);
        EXPECT_EQ(password->find_first_not_of(
                      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"),
                  std::string::npos);
    }
    // Two calls must differ, so a fixed output would fail.
    EXPECT_NE(generatePassword(), generatePassword());
}

TEST(Credentials, OnlyAnObjectWithBothStringsCounts) {
    // The round trip shows that embedded quotes are escaped on writing and restored on reading.
    auto good = parseCredentials(credentialsJson({"admin", "pw \"quoted\""}));
    ASSERT_TRUE(good);
    EXPECT_EQ(good->username, "admin");
    EXPECT_EQ(good->password, "pw \"quoted\"");
    // An empty password counts as missing, as do a non-string password, an absent one, an array
    // and text that is not JSON.
    for (const char* data : {R"({"username": "admin", "password": ""})", "not json", "[]",
                             R"({"username": "admin"})", R"({"username": "admin", "password": 7})"})
        EXPECT_FALSE(parseCredentials(data)) << data;
}

class MasterTokenFile : public ::testing::Test {
protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() / "master-token-XXXXXX";
        ASSERT_NE(mkdtemp(dir.data()), nullptr);
        path = dir + "/master-token";
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    void write(const std::string& text, mode_t mode = 0600) {
        // The stream is a temporary, so the file is written and closed before chmod sets its mode.
        std::ofstream(path, std::ios::binary) << text;
        chmod(path.c_str(), mode);
    }
    std::string dir, path;
};

const std::string kToken32 = "0123456789abcdef0123456789ABCDEF";

TEST_F(MasterTokenFile, AnOwnerOnlyRegularFileIsRead) {
    // Blank lines, spaces and CR/LF around the token are trimmed.
    write("\n\n  " + kToken32 + "  \r\n\n");
    auto token = readMasterToken(path);
    ASSERT_TRUE(std::holds_alternative<std::string>(token));
    EXPECT_EQ(std::get<std::string>(token), kToken32);
    write(kToken32, 0400); // the owner's own bits are not examined
    EXPECT_TRUE(std::holds_alternative<std::string>(readMasterToken(path)));
}

TEST_F(MasterTokenFile, AnythingOpenToOthersOrNotAPlainFileIsUnsafe) {
    // Each mode grants some bit to group or others, and any such bit makes the file Unsafe.
    for (mode_t mode : {0640, 0604, 0660, 0602, 0610}) {
        write(kToken32, mode);
        EXPECT_EQ(std::get<MasterTokenError>(readMasterToken(path)), MasterTokenError::Unsafe)
            << std::oct << mode;
    }
    write(kToken32);
    std::string link = dir + "/link";
    // A link is rejected even though its target passes on its own.
    std::filesystem::create_symlink(path, link);
    EXPECT_EQ(std::get<MasterTokenError>(readMasterToken(link)), MasterTokenError::Unsafe);
    std::filesystem::create_directory(dir + "/directory");
    chmod((dir + "/directory").c_str(), 0700);
    EXPECT_EQ(std::get<MasterTokenError>(readMasterToken(dir + "/directory")),
              MasterTokenError::Unsafe);
    // A missing file is reported as Unsafe, not Unavailable.
    EXPECT_EQ(std::get<MasterTokenError>(readMasterToken(dir + "/missing")),
              MasterTokenError::Unsafe);
    ASSERT_EQ(mkfifo((dir + "/fifo").c_str(), 0600), 0);
    EXPECT_EQ(std::get<MasterTokenError>(readMasterToken(dir + "/fifo")), MasterTokenError::Unsafe);
    // Handing the file to another owner must make it Unsafe; the check runs only as root.
    if (geteuid() == 0) { // only root can give a file away
        ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
        EXPECT_EQ(std::get<MasterTokenError>(readMasterToken(path)), MasterTokenError::Unsafe);
    }
}

TEST_F(MasterTokenFile, ShortOrUndecodableTokensAreUnavailable) {
    // 31 characters is one short, so Unavailable.
    write(kToken32.substr(1));
    EXPECT_EQ(std::get<MasterTokenError>(readMasterToken(path)), MasterTokenError::Unavailable);
    // Bytes that are not valid UTF-8 make the token Unavailable even though 32 good characters
    // follow.
    write("\xff\xfe" + kToken32);
    EXPECT_EQ(std::get<MasterTokenError>(readMasterToken(path)), MasterTokenError::Unavailable);
    // 16 characters outside the BMP are 32 UTF-16 units: long enough.
    std::string wide;
    for (int i = 0; i < 16; ++i)
        wide += "\U0001F3B5";
    // The file is 64 bytes and 16 code points, so only a UTF-16 count reaches the 32 needed.
    write(wide);
    EXPECT_TRUE(std::holds_alternative<std::string>(readMasterToken(path)));
    EXPECT_EQ(utf16Length(wide), 32u);
}

TEST(MasterTokenPath, FollowsTheRuntimeAndHome) {
    // setenv overwrites HOME for the rest of the process, including later tests.
    setenv("HOME", "/home/someone", 1);
    EXPECT_EQ(masterTokenPath(false),
              "/home/someone/Developer/Halvorine-Core-macOS/.runtime-dev/master-token");
    EXPECT_EQ(masterTokenPath(true),
              "/home/someone/Library/Application Support/Halvorine Core/master-token");
}
