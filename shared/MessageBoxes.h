// The message boxes both programs show: styles and answers numbered as the original's constants,
// and one interface that the programs answer with real boxes and tests answer themselves.
#pragma once

#include <cstdint>
#include <string>

namespace qz {

enum MsgBoxStyle : uint32_t {
    MsgOkOnly = 0,
    MsgYesNo = 4,
    MsgCritical = 16,
    MsgQuestion = 32,
    MsgExclamation = 48,
    MsgInformation = 64,
    MsgDefaultButton2 = 256,
};
enum MsgBoxAnswer : int { MsgAnswerOk = 1, MsgAnswerYes = 6, MsgAnswerNo = 7 };

constexpr uint32_t kMsgBoxIconMask = 0x70;
constexpr uint32_t kMsgBoxButtonsMask = 0x0F;

// Every box of a program carries that program's title.
class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    // text is UTF-8; style is a sum of MsgBoxStyle values; returns a MsgBoxAnswer.
    virtual int msgBox(const std::string& text, uint32_t style) = 0;
    // The few boxes titled otherwise; without a form of its own a box keeps its usual title.
    virtual int msgBoxTitled(const std::string& text, uint32_t style, const std::string& /*titleUtf8*/)
    {
        return msgBox(text, style);
    }
};

} // namespace qz
