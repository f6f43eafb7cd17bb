// tarnela-calc: the window's calculation from the command line, one row from
// the arguments or a TSV or CSV batch. Every rule (reading, checking, evaluating,
// formatting, messages) comes from the engine.
#include "Batch.h"
#include "Explain.h"
#include "FormatSettings.h"
#include "Functions.h"
#include "Output.h"
#include "Rows.h"
#include "Schemes.h"
#include "SysUtils.h"
#include "TableFile.h"
#include "WholeTable.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unistd.h>
#include <tuple>
#include <utility>
#include <vector>

using namespace tarnela;
using namespace tarnela::cli;

namespace {

constexpr int kExitInput = 1;
constexpr int kExitUsage = 2;
constexpr int kExitFault = 3;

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
        "  tarnela-calc [--decimal-separator=C] [--explain] СХЕМА ИМЯ=ТЕКСТ ...\n"
        "  tarnela-calc [--decimal-separator=C] СХЕМА --tsv [ФАЙЛ|-]\n"
        "  tarnela-calc [--decimal-separator=C] СХЕМА --csv[=D] [ФАЙЛ|-]\n"
        "  tarnela-calc [--decimal-separator=C] [--explain] СХЕМА --table=ТАБЛИЦА ЗАПРОС=ТЕКСТ ...\n"
        "  tarnela-calc [--decimal-separator=C] СХЕМА --table=ТАБЛИЦА --tsv|--csv[=D] [ФАЙЛ|-]\n"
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
        "Пустые ячейки после последнего столбца (и в заголовке) не считаются.\n"
        "Текст — UTF-8 или UTF-16 с меткой порядка байтов; вывод — UTF-8.\n"
        "Строка длиннее 1 МиБ (1048576 байт вместе с концом строки) не\n"
        "читается: вместо неё выводится строка с сообщением, и расчёт идёт\n"
        "дальше. Ячейка, которая начинается с кавычки, читается как в CSV (TAB\n"
        "и концы строк в кавычках — часть ячейки); кавычка внутри ячейки —\n"
        "просто знак.\n"
        "\n"
        "--csv[=D]: то же в CSV, как его пишут электронные таблицы: ячейки через D\n"
        "(по умолчанию «;», если десятичный разделитель «,», иначе «,»), по желанию\n"
        "в двойных кавычках (\"\" — кавычка внутри; D и концы строк в кавычках —\n"
        "часть ячейки), концы строк LF или CRLF, возможна метка BOM. D может\n"
        "совпадать с десятичным разделителем: число с ним тогда должно быть\n"
        "в кавычках, как его и пишут таблицы. Вывод — в том же виде, в кавычках\n"
        "только ячейки, которым они нужны.\n"
        "\n"
        "Ячейки читаются так, как их показывает таблица: пробелы (и неразрывные)\n"
        "между группами по три цифры отбрасываются («1 012,00» — это 1012),\n"
        "как и точка перед десятичной запятой («1.012,5»); «10,00%» — это 0,1;\n"
        "минус «−» — это «-». Кавычка, не закрытая до конца входа или в пределах\n"
        "1 МиБ (или закрытая строками ниже, но с текстом после неё): строка, где\n"
        "она открыта, получает сообщение «Кавычка в ячейке N не закрыта.»,\n"
        "и чтение продолжается со следующей строки.\n"
        "\n"
        "--columns=ИМЯ,ИМЯ,...: у входа нет строки заголовка, столбцы — эти операнды;\n"
        "у вывода заголовка тоже нет. Так вход можно делить по строкам на части,\n"
        "считать их порознь (например, GNU parallel --pipe) и склеить вывод.\n"
        "\n"
        "--table=ТАБЛИЦА: узлы и значения берутся из целой таблицы справочника,\n"
        "разложенной, как поля схемы, с любым числом узлов (не меньше двух) по каждому\n"
        "аргументу; задаются только запросы (A, B, AA, BB, какие есть в схеме). Для\n"
        "каждого запроса выбирается ячейка: по каждому аргументу первый в порядке\n"
        "таблицы промежуток между соседними узлами, в котором лежит запрос, а вне\n"
        "таблицы — ближайший крайний; она считается так, как если бы её тексты были\n"
        "введены в поля. В пакетном расчёте у вывода ещё столбец «Ячейка» с выбранными\n"
        "узлами. ТАБЛИЦА с именем на «.csv» читается как CSV (разделитель ячеек — как\n"
        "у --csv), иначе как TSV; не больше 64 МиБ. Неверная таблица отвергается до\n"
        "любого расчёта (код 2) с именем ячейки: A1 — первая ячейка первой строки.\n"
        "\n"
        "Параметры:\n"
        "  --decimal-separator=C  десятичный разделитель для чтения и вывода\n"
        "                         (по умолчанию — разделитель локали)\n"
        "  --columns=ИМЯ,...      столбцы входа без строки заголовка\n"
        "  --table=ТАБЛИЦА        целая таблица справочника\n"
        "  --explain              вместо одного результата — весь расчёт: каждая\n"
        "                         линейная интерполяция с её числами, последней\n"
        "                         строкой V = результат; на пакетный расчёт\n"
        "                         не влияет (столбцов не добавляет)\n"
        "  --help                 эта справка\n"
        "  --version              версия программы\n"
        "\n"
        "Коды завершения: 0 — результат получен (в пакетном режиме — все строки\n"
        "обработаны), 1 — ошибка ввода, 2 — ошибка вызова или файла,\n"
        "3 — ошибка вычисления. Если читатель вывода ушёл (например, `| head`),\n"
        "программа завершается сигналом SIGPIPE. После SIGINT, SIGTERM или SIGHUP\n"
        "вывод кончается целой строкой, и программа завершается тем же сигналом.\n"
        "При ошибке записи (например, диск полон) — код 2, а файл вывода\n"
        "укорачивается до последней целой строки. Файл, который служит и входом,\n"
        "и выводом (`f >> f`), не читается: код 2.\n";
    return text;
}

// The CSV cell delimiter: TAB, or a character usable as a decimal separator
// that no quoted cell can begin with.
bool UsableDelimiter(std::string_view text)
{
    if (text.size() != 1)
        return false;
    return text[0] == '\t' || (IsUsableDecimalSeparator(text) && text[0] != '"');
}

struct Arguments {
    std::optional<char> separator;
    bool tsv = false;
    bool csv = false;
    std::optional<char> delimiter;
    std::optional<std::vector<std::string>> columns;
    std::optional<std::string_view> scheme;
    std::optional<std::string> table;
    std::vector<std::string_view> rest;  // NAME=TEXT, or the batch's source
    bool explain = false;
};

Arguments Parse(int argc, char** argv)
{
    Arguments args;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            WriteOut(HelpText());
            _exit(0);
        }
        if (arg == "--version") {
            WriteOut("tarnela-calc " TARNELA_VERSION "\n");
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
        } else if (arg == "--tsv" || arg == "--csv" || arg.starts_with("--csv=")) {
            if (args.tsv || args.csv)
                UsageError("параметры --tsv и --csv задаются один раз и не вместе");
            args.tsv = arg == "--tsv";
            args.csv = !args.tsv;
            if (arg.starts_with("--csv=")) {
                const std::string_view value = arg.substr(6);
                if (!UsableDelimiter(value))
                    UsageError("недопустимый разделитель ячеек CSV " + Quoted(value)
                               + ": нужен TAB или один знак препинания ASCII, кроме кавычки");
                args.delimiter = value[0];
            }
        } else if (arg.starts_with("--columns=")) {
            if (args.columns)
                UsageError("параметр --columns задан дважды");
            args.columns.emplace();
            std::string_view list = arg.substr(10);
            for (size_t comma; (comma = list.find(',')) != list.npos; list.remove_prefix(comma + 1))
                args.columns->emplace_back(list.substr(0, comma));
            args.columns->emplace_back(list);
        } else if (arg.starts_with("--table=")) {
            if (args.table)
                UsageError("параметр --table задан дважды");
            args.table.emplace(arg.substr(8));
            if (args.table->empty())
                UsageError("в --table= не указан файл таблицы");
        } else if (arg == "--explain") {
            // The worked calculation instead of the bare result; a batch keeps
            // its one row per row.
            args.explain = true;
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

// The texts of NAME=TEXT arguments, in the reading order (absent operands
// empty). Operands before firstGiven may not be given: with --table they come
// from the table.
std::vector<std::string_view> GivenTexts(const SchemeDef& def,
                                         const std::vector<std::string_view>& assignments,
                                         std::size_t firstGiven)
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
        if (static_cast<std::size_t>(index) < firstGiven)
            UsageError("операнд " + Quoted(name) + " берётся из таблицы; с --table задаются только "
                       "запросы (" + QueryNames(def) + ")");
        if (given[index])
            UsageError("операнд " + Quoted(name) + " задан дважды");
        given[index] = true;
        texts[index] = arg.substr(eq + 1);
    }
    return texts;
}

// One calculation's answer on stdout, or its problem on stderr; the exit status.
// calculate gives the outcome, its message and, with --explain, the worked text.
template <typename Calculation>
int Answer(const SchemeDef& def, char separator, Calculation calculate)
{
    try {
        const auto [outcome, message, worked] = calculate();
        if (outcome.problem != InputProblem::None) {
            WriteErr(std::string(def.operands[outcome.operand]) + ": " + message + "\n");
            return kExitInput;
        }
        WriteOut(worked.empty() ? FormatValue(outcome.value, separator) + "\n" : worked);
        return 0;
    } catch (const EMathError& fault) {
        WriteErr(std::string(fault.what()) + "\n");
        return kExitFault;
    }
}

int RunOne(const SchemeDef& def, const std::vector<std::string_view>& assignments, char separator,
           bool explain)
{
    const std::vector<std::string_view> texts = GivenTexts(def, assignments, 0);
    return Answer(def, separator, [&] {
        Explained answer;
        if (explain)
            answer = CalculateExplained(def.scheme, texts, separator);
        else
            answer.outcome = Calculate(def.scheme, texts, separator);
        return std::tuple(answer.outcome, std::string(ProblemMessage(answer.outcome.problem)),
                          std::move(answer.text));
    });
}

int RunTableOne(const SchemeDef& def, const WholeTable& table,
                const std::vector<std::string_view>& assignments, char separator, bool explain)
{
    const std::size_t firstQuery = def.operands.size() - def.ranges.size();
    const std::vector<std::string_view> texts = GivenTexts(def, assignments, firstQuery);
    const std::span<const std::string_view> queries(texts.begin() + firstQuery, texts.end());
    return Answer(def, separator, [&] {
        TableAnswer answer = CalculateInTable(table, queries, separator);
        std::string worked;
        if (explain && answer.calc.problem == InputProblem::None)
            worked = ExplainTableAnswer(def.scheme, answer, separator);
        return std::tuple(answer.calc, std::move(answer.message), std::move(worked));
    });
}

// The CSV delimiter of --csv[=D] for this decimal separator.
char CsvDelimiter(const Arguments& args, char separator)
{
    // Spreadsheets in decimal-comma locales separate cells with ';'.
    // The delimiter may equal the decimal separator: spreadsheets then put
    // every number that holds it in quotes.
    return args.delimiter.value_or(separator == ',' ? ';' : ',');
}

int RunBatchCommand(const Arguments& args, Scheme scheme, char separator, const WholeTable* table)
{
    const std::vector<std::string_view>& rest = args.rest;
    if (rest.size() > 1)
        UsageError("лишний аргумент " + Quoted(rest[1]));
    BatchOptions options;
    options.scheme = scheme;
    options.decimalSeparator = separator;
    options.csv = args.csv;
    options.table = table;
    if (args.csv)
        options.delimiter = CsvDelimiter(args, separator);
    if (args.columns) {
        options.columns = *args.columns;
        Layout layout;
        layout.def = &GetScheme(scheme);
        layout.table = table;
        layout.headerless = true;
        if (const std::string message = ResolveColumns(options.columns, layout); !message.empty())
            UsageError(message);
    }
    if (rest.empty() || rest[0] == "-")
        return RunBatchOnFd(options, STDIN_FILENO);
    const std::string path(rest[0]);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        Complain("не удаётся открыть " + Quoted(path) + ": " + ErrnoText(error));
        return kExitUsage;
    }
    options.source = path;
    const int status = RunBatchOnFd(options, fd);
    ::close(fd);
    return status;
}

}  // namespace

int main(int argc, char** argv)
{
    // A closed output is seen as EPIPE: stdout's ends the program by SIGPIPE
    // on purpose, stderr's only loses the message.
    std::signal(SIGPIPE, SIG_IGN);
    // Past the file size limit a write fails with EFBIG, reported like any
    // write error, instead of the default SIGXFSZ killing the program unheard.
    std::signal(SIGXFSZ, SIG_IGN);

    const Arguments args = Parse(argc, argv);
    if (!args.scheme)
        UsageError("не указана схема (" + SchemeNames(" или ") + ")");
    const std::optional<Scheme> scheme = SchemeFromName(*args.scheme);
    if (!scheme)
        UsageError("неизвестная схема " + Quoted(*args.scheme)
                   + "; допустимы " + SchemeNames(", "));
    const char separator = args.separator ? *args.separator : DecimalSeparator();

    if (args.columns && !args.tsv && !args.csv)
        UsageError("параметр --columns задаётся только с --tsv или --csv");
    std::optional<WholeTable> table;
    if (args.table) {
        TableFileOptions options;
        options.scheme = *scheme;
        options.decimalSeparator = separator;
        if (IsCsvTableName(*args.table))
            options.csvDelimiter = CsvDelimiter(args, separator);
        std::string message;
        table = LoadTableFile(*args.table, options, message);
        if (!table) {
            Complain(message);
            return kExitUsage;
        }
    }
    if (args.tsv || args.csv)
        return RunBatchCommand(args, *scheme, separator, table ? &*table : nullptr);
    if (table)
        return RunTableOne(GetScheme(*scheme), *table, args.rest, separator, args.explain);
    return RunOne(GetScheme(*scheme), args.rest, separator, args.explain);
}
