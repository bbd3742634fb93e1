// Texts by number from the program's string table, with their placeholders "|1", "|2" ... filled.
// Texts are UTF-8; convert with utf8ToCp1252 (Cp1252.h) where they go into a file or record.
#pragma once

#include <concepts>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace qz {

enum class Program { Station, Viewer };

// A number in the system's number format: integers as plain digits, other numbers with up to 15
// significant digits and the locale's decimal separator (the station runs under pt-BR: ",").
std::string numberText(double value, std::string_view decimalSeparator = ",");

// A placeholder's value: a text as it is, or a number in the system's number format.
class ResValue {
public:
    ResValue(std::string_view text)
        : text_(text)
    {
    }
    ResValue(const char* text)
        : text_(text ? text : "")
    {
    }
    ResValue(const std::string& text)
        : text_(text)
    {
    }
    template <std::integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, char>) ResValue(T value)
        : text_(std::to_string(value))
    {
    }
    ResValue(double value)
        : text_(numberText(value))
    {
    }

    const std::string& text() const { return text_; }

private:
    std::string text_;
};

// Placeholder, value.
using ResPair = std::pair<std::string_view, ResValue>;

// The stored text of a number, placeholders untouched; nothing when the table has no such number.
std::optional<std::string_view> resText(Program program, int number);

// Replaces every occurrence of each pair's placeholder by its value, in one pass over the text:
// an inserted value is never searched again, so a value that holds a placeholder stays as it is.
// Where two placeholders start at the same place ("|1" and "|10") the earlier pair wins.
std::string fillPlaceholders(std::string_view text, std::span<const ResPair> pairs);

// The text of `number` with its placeholders filled; nothing when the table has no such number.
std::optional<std::string> qzLoadResText(Program program, int number, std::span<const ResPair> pairs);
std::optional<std::string> qzLoadResText(
    Program program, int number, std::initializer_list<ResPair> pairs = {});

} // namespace qz
