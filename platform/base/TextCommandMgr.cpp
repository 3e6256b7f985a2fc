/*
 * Keeps a table of named commands and runs text lines against it. executeCommand splits the line,
 * records it, looks up the first word and calls the command with the remaining words; the Status
 * that the command fills decides the result. One mutex guards both the table and the history.
 */
#include "platform/base/TextCommandMgr.h"

#include <cwctype>

#include "platform/base/StringConversion.h"

namespace Ks {

TextCommandMgr& TextCommandMgr::get()
{
    static TextCommandMgr manager;
    return manager;
}

void TextCommandMgr::registerCommand(const std::wstring& name, Command command)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Registering a name again replaces the earlier command.
    commands_[name] = std::move(command);
}

void TextCommandMgr::unregisterCommand(const std::wstring& name)
{
    std::lock_guard<std::mutex> lock(mutex_);
    commands_.erase(name);
}

bool TextCommandMgr::split(const std::wstring& commandLine, std::wstring& name, std::vector<std::wstring>& parameters)
{
    std::vector<std::wstring> words;
    std::wstring word;
    bool inWord = false;
    bool quoted = false;
    for (const wchar_t c : commandLine) {
        if (quoted) {
            if (c == L'"') {
                quoted = false;
            } else {
                word += c;
            }
        } else if (c == L'"') {
            quoted = true;
            // A quote starts a word even if nothing is inside it, so "" yields an empty parameter.
            // Quoted and plain parts join: a"b c"d is the single word ab cd.
            inWord = true;
        } else if (std::iswspace(static_cast<wint_t>(c))) {
            if (inWord) {
                words.push_back(word);
                word.clear();
                inWord = false;
            }
        } else {
            word += c;
            inWord = true;
        }
    }
    if (quoted) {
        return false;
    }
    if (inWord) {
        words.push_back(word);
    }
    name = words.empty() ? std::wstring() : words.front();
    // Without words, begin() + 1 would be out of range, so an empty range is assigned instead.
    parameters.assign(words.empty() ? words.end() : words.begin() + 1, words.end());
    return true;
}

bool TextCommandMgr::executeCommand(const std::wstring& commandLine, bool echo)
{
    (void)echo;
    Command command;
    std::wstring name;
    std::vector<std::wstring> parameters;
    const bool parsed = split(commandLine, name, parameters);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        history_.push_back(commandLine);
        const auto found = commands_.find(name);
        if (!parsed || name.empty() || found == commands_.end()) {
            return false;
        }
        // The copy lets the command run after the lock is released, so it may call back into this
        // manager or unregister itself without deadlock.
        command = found->second;
    }
    Status status;
    command(TextCommandParameters(std::move(parameters)), status);
    return status.isOk();
}

std::vector<std::wstring> TextCommandMgr::history() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return history_;
}

void TextCommandMgr::clearHistory()
{
    std::lock_guard<std::mutex> lock(mutex_);
    history_.clear();
}

} // namespace Ks
