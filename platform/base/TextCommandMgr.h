#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/base/Status.h"

namespace Ks {

// The parameters of one text command line: the words after the command's name. A parameter in
// double quotes may hold blanks; the quotes are not part of it.
class TextCommandParameters
{
public:
    TextCommandParameters() = default;
    explicit TextCommandParameters(std::vector<std::wstring> parameters) : parameters_(std::move(parameters)) {}

    const std::vector<std::wstring>& parameters() const { return parameters_; }

private:
    std::vector<std::wstring> parameters_;
};

// The host's text commands: modules register commands by name, scripts and tests run command lines.
class TextCommandMgr
{
public:
    using Command = std::function<void(const TextCommandParameters&, Status&)>;

    static TextCommandMgr& get();

    void registerCommand(const std::wstring& name, Command command);
    void unregisterCommand(const std::wstring& name);

    // Runs a command line: its first word names the command, the rest are its parameters. `echo`
    // asks the host to print the line first. False when the line is empty, a quote is left open, no
    // such command is registered or the command reported an error. Every line is kept in the history.
    bool executeCommand(const std::wstring& commandLine, bool echo);

    // Every line given to executeCommand, in order.
    std::vector<std::wstring> history() const;
    void clearHistory();

    // The command name and parameters of a line; false when a quote is left open.
    static bool split(const std::wstring& commandLine, std::wstring& name, std::vector<std::wstring>& parameters);

private:
    TextCommandMgr() = default;

    mutable std::mutex mutex_;
    std::map<std::wstring, Command> commands_;
    std::vector<std::wstring> history_;
};

} // namespace Ks
