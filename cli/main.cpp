// tarnela-calc: the window's calculation from the command line, one row from
// the arguments or a TSV batch. Every rule (reading, checking, evaluating,
// formatting, messages) comes from the engine.
#include "Batch.h"
#include "FormatSettings.h"
#include "Functions.h"
#include "Output.h"
#include "Schemes.h"
#include "SysUtils.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

using namespace tarnela;
using namespace tarnela::cli;

namespace {

constexpr int kExitInput = 1;
constexpr int kExitUsage = 2;
constexpr int kExitFault = 3;

std::string Quoted(std::string_view text) { return "«" + std::string(text) + "»"; }

// "1-0, 1-1, 2-0, 2-1" + lastJoint + "2-2", from the engine's table.
std::string SchemeNames(std::string_view lastJoint)
{
    std::string names;
    for (std::size_t i = 0; i < kAllSchemes.size(); ++i) {
        if (i > 0)
            names += i + 1 == kAllSchemes.size() ? lastJoint : std::string_view(", ");
        names += GetScheme(kAllSchemes[i]).name;
    }
    return names;
}

[[noreturn]] void UsageError(const std::string& message)
{
    Complain(message + "\nСправка: tarnela-calc --help");
    _exit(kExitUsage);
}

std::string HelpText()
{
    std::string text =
        "Использование:\n"
        "  tarnela-calc [--decimal-separator=C] СХЕМА ИМЯ=ТЕКСТ ...\n"
        "  tarnela-calc [--decimal-separator=C] СХЕМА --tsv [ФАЙЛ|-]\n"
        "  tarnela-calc --help | --version\n"
        "\n"
        "Линейная интерполяция в таблице по одной из схем, с теми же проверками,\n"
        "округлением и текстом результата, что и в окне программы.\n"
        "\n"
        "СХЕМА и её операнды в порядке чтения:\n";
    for (Scheme scheme : kAllSchemes) {
        const SchemeDef& def = GetScheme(scheme);
        text += "  ";
        text += def.name;
        text += " ";
        for (std::string_view operand : def.operands) {
            text += ' ';
            text += operand;
        }
        text += '\n';
    }
    text +=
        "Операнд, не заданный в аргументах, считается пустым полем.\n"
        "\n"
        "Один расчёт: результат выводится в stdout. Ошибка ввода выводится\n"
        "в stderr как «ИМЯ: СООБЩЕНИЕ», ошибка вычисления — своим сообщением.\n"
        "\n"
        "--tsv: пакетный расчёт из ФАЙЛА или stdin («-» или без ФАЙЛА). Первая\n"
        "строка — имена операндов через TAB, каждая следующая — тексты полей\n"
        "через TAB (недостающие ячейки пусты). Каждая строка выводится в stdout\n"
        "как есть, с тремя столбцами в конце: V (результат), Сообщение и Операнд.\n"
        "\n"
        "Параметры:\n"
        "  --decimal-separator=C  десятичный разделитель для чтения и вывода\n"
        "                         (по умолчанию — разделитель локали)\n"
        "  --help                 эта справка\n"
        "  --version              версия программы\n"
        "\n"
        "Коды завершения: 0 — результат получен (в пакетном режиме — все строки\n"
        "обработаны), 1 — ошибка ввода, 2 — ошибка вызова или файла,\n"
        "3 — ошибка вычисления.\n";
    return text;
}

struct Arguments {
    std::optional<char> separator;
    bool tsv = false;
    std::optional<std::string_view> scheme;
    std::vector<std::string_view> rest;  // NAME=TEXT, or the batch's source
};

Arguments Parse(int argc, char** argv)
{
    Arguments args;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            WriteAll(STDOUT_FILENO, HelpText());
            _exit(0);
        }
        if (arg == "--version") {
            WriteAll(STDOUT_FILENO, "tarnela-calc " TARNELA_VERSION "\n");
            _exit(0);
        }
    }
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        constexpr std::string_view kSeparatorOption = "--decimal-separator=";
        if (arg.starts_with(kSeparatorOption)) {
            const std::string_view value = arg.substr(kSeparatorOption.size());
            if (args.separator)
                UsageError("параметр --decimal-separator задан дважды");
            if (!IsUsableDecimalSeparator(value))
                UsageError("недопустимый десятичный разделитель " + Quoted(value)
                           + ": нужен один знак препинания ASCII, например «,» или «.»");
            args.separator = value[0];
        } else if (arg == "--tsv") {
            if (args.tsv)
                UsageError("параметр --tsv задан дважды");
            args.tsv = true;
        } else if (arg.starts_with("-") && arg != "-") {
            UsageError("неизвестный параметр " + Quoted(arg));
        } else if (!args.scheme) {
            args.scheme = arg;
        } else {
            args.rest.push_back(arg);
        }
    }
    return args;
}

int RunOne(const SchemeDef& def, const std::vector<std::string_view>& assignments, char separator)
{
    std::vector<std::string_view> texts(def.operands.size());
    std::vector<bool> given(def.operands.size());
    for (std::string_view arg : assignments) {
        const size_t eq = arg.find('=');
        if (eq == std::string_view::npos || eq == 0)
            UsageError("аргумент " + Quoted(arg) + " не имеет вида ИМЯ=ТЕКСТ");
        const std::string_view name = arg.substr(0, eq);
        const int index = OperandIndex(def, name);
        if (index < 0)
            UsageError("в схеме " + std::string(def.name) + " нет операнда " + Quoted(name));
        if (given[index])
            UsageError("операнд " + Quoted(name) + " задан дважды");
        given[index] = true;
        texts[index] = arg.substr(eq + 1);
    }
    try {
        const CalcOutcome outcome = Calculate(def.scheme, texts, separator);
        if (outcome.problem != InputProblem::None) {
            WriteAll(STDERR_FILENO, std::string(def.operands[outcome.operand]) + ": "
                                        + std::string(ProblemMessage(outcome.problem)) + "\n");
            return kExitInput;
        }
        WriteAll(STDOUT_FILENO, FormatValue(outcome.value, separator) + "\n");
        return 0;
    } catch (const EMathError& fault) {
        WriteAll(STDERR_FILENO, std::string(fault.what()) + "\n");
        return kExitFault;
    }
}

int RunTsv(Scheme scheme, const std::vector<std::string_view>& rest, char separator)
{
    if (rest.size() > 1)
        UsageError("лишний аргумент " + Quoted(rest[1]));
    if (rest.empty() || rest[0] == "-")
        return RunBatch(scheme, STDIN_FILENO, "stdin", separator);
    const std::string path(rest[0]);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        Complain("не удаётся открыть " + Quoted(path) + ": " + ErrnoText(error));
        return kExitUsage;
    }
    const int status = RunBatch(scheme, fd, path, separator);
    ::close(fd);
    return status;
}

}  // namespace

int main(int argc, char** argv)
{
    // A closed output is seen as EPIPE by WriteAll, which ends quietly.
    std::signal(SIGPIPE, SIG_IGN);

    const Arguments args = Parse(argc, argv);
    if (!args.scheme)
        UsageError("не указана схема (" + SchemeNames(" или ") + ")");
    const std::optional<Scheme> scheme = SchemeFromName(*args.scheme);
    if (!scheme)
        UsageError("неизвестная схема " + Quoted(*args.scheme)
                   + "; допустимы " + SchemeNames(", "));
    const char separator = args.separator ? *args.separator : DecimalSeparator();

    if (args.tsv)
        return RunTsv(*scheme, args.rest, separator);
    return RunOne(GetScheme(*scheme), args.rest, separator);
}
