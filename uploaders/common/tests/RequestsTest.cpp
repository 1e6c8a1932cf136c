#include <gtest/gtest.h>

#include <json/reader.h>

#include <memory>
#include <set>
#include <string>

#include "platform/TextCodec.h"
#include "uploaders/common/JsonRequest.h"
#include "uploaders/common/UploadRequests.h"

namespace {

// The request's members; fails the test when the text is no JSON object of strings.
std::map<std::string, std::string> Members(const std::wstring& text)
{
    std::map<std::string, std::string> members;
    const std::string utf8 = platform::ToUtf8(text);
    Json::CharReaderBuilder builder;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value root;
    std::string errors;
    if (!reader->parse(utf8.data(), utf8.data() + utf8.size(), &root, &errors) || !root.isObject()) {
        ADD_FAILURE() << "not a JSON object: " << utf8 << errors;
        return members;
    }
    for (const std::string& key : root.getMemberNames()) {
        EXPECT_TRUE(root[key].isString()) << key << " is not quoted";
        members[key] = root[key].asString();
    }
    return members;
}

std::set<std::string> Keys(const std::map<std::string, std::string>& members)
{
    std::set<std::string> keys;
    for (const auto& [key, value] : members)
        keys.insert(key);
    return keys;
}

ReelpostConfig Lecture()
{
    ReelpostConfig config;
    config.userId = L"kim";
    config.userName = L"김선생";
    config.courseSeq = 12;
    config.lessonSeq = 3;
    config.questionOwnerId = L"lee";
    config.questionOwnerName = L"이학생";
    config.roomName = L"3반";
    config.questionTitle = L"질문";
    config.siteKey = L"site7";
    config.academyId = 44;
    config.categoryId = 9;
    config.selfLectureTitle = L"나의 강의";
    return config;
}

SendwellConfig Content()
{
    SendwellConfig config;
    config.userId = L"kim";
    config.userName = L"김선생";
    config.questionOwnerId = L"lee";
    config.questionOwnerName = L"이학생";
    config.roomName = L"3반";
    return config;
}

}  // namespace

TEST(Requests, ALectureRequestIsTheStyledTextWithEveryValueQuotedAndKeysSorted)
{
    const std::wstring text = BuildLectureConvert(Lecture(), L"\\LECTURE\\kim\\20240309\\", L"/tmp/rec/강의 1.avi");
    EXPECT_EQ(text, LR"({
   "DATATYPE" : "2",
   "LIVECURSEQ" : "12",
   "LIVELESSONSEQ" : "3",
   "MP4FILE" : "\\LECTURE\\kim\\20240309\\강의 1.mp4",
   "MP4OUTQUAILTY" : "0",
   "MP4RESOLUTION" : "4",
   "OWNERID" : "kim",
   "OWNERNAME" : "김선생",
   "SRCFILE" : "\\LECTURE\\kim\\20240309\\강의 1.avi",
   "VIDEOCONTENTTYPE" : "0"
}
)");
}

TEST(Requests, TheContentConversionCarriesTwoBackslashesBeforeTheName)
{
    const std::wstring text = BuildConvert(Content(), 0, L"\\kim\\영상\\", L"/home/t/a.b.avi");
    EXPECT_EQ(text, LR"({
   "DATATYPE" : "0",
   "MP4FILE" : "\\kim\\영상\\\\a.b.mp4",
   "MP4OUTQUAILTY" : "0",
   "MP4RESOLUTION" : "4",
   "OWNERID" : "kim",
   "OWNERNAME" : "김선생",
   "SRCFILE" : "\\kim\\영상\\\\a.b.avi"
}
)");
}

TEST(Requests, EachCaseCarriesItsDataTypeAndItsOwnKeys)
{
    const std::set<std::string> common = {"OWNERID", "OWNERNAME", "SRCFILE", "MP4FILE", "MP4OUTQUAILTY",
                                          "MP4RESOLUTION", "VIDEOCONTENTTYPE"};
    auto with = [&](std::set<std::string> more) {
        more.insert(common.begin(), common.end());
        return more;
    };

    ReelpostConfig lecture = Lecture();
    auto m = Members(BuildLectureConvert(lecture, L"\\F", L"/r/a.mp4"));
    EXPECT_EQ(m["DATATYPE"], "2");
    EXPECT_EQ(m["LIVECURSEQ"], "12");
    EXPECT_EQ(m["LIVELESSONSEQ"], "3");
    EXPECT_EQ(Keys(m), with({"DATATYPE", "LIVECURSEQ", "LIVELESSONSEQ"})) << "owner keys only OWNERID and OWNERNAME";

    ReelpostConfig question = Lecture();
    question.questionSeq = 5;
    question.ordinaryContent = 1;
    m = Members(BuildLectureConvert(question, L"\\F", L"/r/a.mp4"));
    EXPECT_EQ(m["DATATYPE"], "1");
    EXPECT_EQ(Keys(m), with({"DATATYPE", "TVLOWNERID", "TVLOWNERNAME", "TVLSEQ", "TVLROOMNAME", "TVLQTITLE",
                             "TVLSITEKEY", "TVLACADEMYID", "UMSSENDERID", "UMSRECEIVERID"}));
    EXPECT_EQ(m["TVLSEQ"], "5");
    EXPECT_EQ(m["TVLACADEMYID"], "44");
    EXPECT_EQ(m["TVLQTITLE"], "질문");
    EXPECT_EQ(m["UMSSENDERID"], "kim");
    EXPECT_EQ(m["UMSRECEIVERID"], "lee");

    ReelpostConfig self = Lecture();
    self.videoContentType = 101;
    m = Members(BuildLectureConvert(self, L"\\F", L"/r/a.mp4"));
    EXPECT_EQ(m["DATATYPE"], "1004");
    EXPECT_EQ(m["SELFLECTURETITLE"], "나의 강의");
    EXPECT_EQ(m["VIDEOCONTENTTYPE"], "101");
    EXPECT_EQ(m["TVLCATEGORYID"], "9");
    EXPECT_EQ(Keys(m), with({"DATATYPE", "TVLOWNERID", "TVLOWNERNAME", "TVLSITEKEY", "TVLACADEMYID",
                             "TVLCATEGORYID", "SELFLECTURETITLE"}));

    ReelpostConfig ordinary = Lecture();
    ordinary.ordinaryContent = 1;
    ordinary.videoContentType = 100;
    m = Members(BuildLectureConvert(ordinary, L"\\DocFiles\\_NOTE_\\kim\\", L"/r/a.mp4"));
    EXPECT_EQ(m["DATATYPE"], "1004");
    EXPECT_EQ(m["SRCFILE"], "\\DocFiles\\_NOTE_\\kim\\a.mp4") << "the folder's trailing separator is dropped";
    EXPECT_EQ(Keys(m), with({"DATATYPE", "UMSSENDERID", "UMSRECEIVERID"}));

    EXPECT_EQ(BuildLectureConvert(lecture, L"\\F", L""), L"") << "no file, no request";

    const char* convertTypes[] = {"0", "7000", "8000"};
    for (int type = 0; type < 3; ++type)
        EXPECT_EQ(Members(BuildConvert(Content(), type, L"\\k\\", L"/a.avi"))["DATATYPE"], convertTypes[type]);
    SendwellConfig answer = Content();
    answer.questionSeq = 2;
    m = Members(BuildConvert(answer, 2, L"\\k\\", L"/a.avi"));
    EXPECT_EQ(m["DATATYPE"], "1");
    EXPECT_EQ(m["TVLSEQ"], "1");
    EXPECT_EQ(m["TVLROOMNAME"], "3반");
}

TEST(Requests, TableUpdatesSendSlashesAndTheDataTypeOfTheVideoType)
{
    const SendwellConfig config = Content();
    auto m = Members(BuildVccDeleteFolder(config, 2, L"\\VIDEO_ESTMATE_CONTENTS\\kim\\old"));
    EXPECT_EQ(m["DATATYPE"], "8001");
    EXPECT_EQ(m["VCCORGFOLDER"], "/VIDEO_ESTMATE_CONTENTS/kim/old");
    EXPECT_EQ(m["VCCNEWFOLDER"], "/VIDEO_ESTMATE_CONTENTS/kim/old");
    EXPECT_EQ(m["VCCOWNERID"], "kim");
    EXPECT_EQ(Keys(m), (std::set<std::string>{"OWNERID", "OWNERNAME", "DATATYPE", "VCCOWNERID", "VCCORGFOLDER",
                                              "VCCNEWFOLDER"}));

    m = Members(BuildVccRenameFolder(config, 0, L"\\kim\\a", L"\\kim\\b"));
    EXPECT_EQ(m["DATATYPE"], "1001");
    EXPECT_EQ(m["VCCORGFOLDER"], "/kim/a");
    EXPECT_EQ(m["VCCNEWFOLDER"], "/kim/b");

    m = Members(BuildVccDeleteFile(config, 1, L"\\VIDEO_SHARE_CONTENTS\\kim", L"a.avi"));
    EXPECT_EQ(m["DATATYPE"], "7003");
    EXPECT_EQ(m["VCCORGFOLDER"], "/VIDEO_SHARE_CONTENTS/kim");
    EXPECT_EQ(m["VCCORGFILE"], "a.avi");

    m = Members(BuildVccRenameFile(config, 1, L"\\x", L"a.avi", L"b.avi"));
    EXPECT_EQ(m["DATATYPE"], "7004");
    EXPECT_EQ(m["VCCNEWFILE"], "b.avi");
    EXPECT_EQ(Members(BuildVccDeleteFolder(config, 7, L"\\a"))["DATATYPE"], "1000") << "an unknown type is the first";
}

TEST(Requests, ALongValueIsCutAtACharacterAndAnOverlongRequestIsNotWritten)
{
    CJsonRequest request;
    request.SetJsonString(L"first", L"KEY");
    request.SetJsonString(L"second", L"KEY");
    EXPECT_EQ(request.JsonToString(), L"{\n   \"KEY\" : \"second\"\n}\n") << "a key set twice keeps the last value";

    // 3500 characters of three bytes each: cut to 10239 bytes, 3413 whole characters.
    CJsonRequest cut;
    cut.SetJsonString(std::wstring(3500, L'가'), L"K");
    EXPECT_EQ(cut.JsonToString(), L"{\n   \"K\" : \"" + std::wstring(3413, L'가') + L"\"\n}\n");

    cut.SetJsonString(std::wstring(2000, L'x'), L"L");
    EXPECT_EQ(cut.JsonToString(), L"") << "over 5119 characters";
}
