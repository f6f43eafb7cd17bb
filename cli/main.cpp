// tarnela-calc: the window's calculation from the command line, one row from
// the arguments or a TSV or CSV batch. Every rule (reading, checking, evaluating,
// formatting, messages) comes from the engine.
#include "Batch.h"
#include "BatchOptions.h"
#include "Explain.h"
#include "Fatal.h"
#include "FormatSettings.h"
#include "Functions.h"
#include "Output.h"
#include "Records.h"
#include "Rows.h"
#include "Schemes.h"
#include "SolveCommand.h"
#include "Solve.h"
#include "SysUtils.h"
#include "SpacedTable.h"
#include "TableFile.h"
#include "WorkbookInput.h"
#include "WholeTable.h"

#include <algorithm>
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

// Exit statuses as the help lists them: 1 for an input error, 2 for a usage or file error, 3 for a
// calculation fault.
constexpr int kExitInput = 1;
constexpr int kExitUsage = 2;
constexpr int kExitFault = 3;

// "1-0, 1-1, 2-0, 2-1" + lastJoint + "2-2", from the engine's table.
std::string SchemeNames(std::string_view lastJoint)
{
    std::string names;
    for (std::size_t i = 0; i < kAllSchemes.size(); ++i) {
        // The joint before the last name differs: with schemes X, Y and Z and " или ", the text is
        // "X, Y или Z"; a single scheme gives just its name.
        if (i > 0) names += i + 1 == kAllSchemes.size() ? lastJoint : std::string_view(", ");
        names += GetScheme(kAllSchemes[i]).name;
    }
    return names;
}

// _exit ends the process at once, with no destructors or atexit handlers, so the message has to be
// fully out through Complain first; the status is always 2.
[[noreturn]] void UsageError(const std::string& message)
{
    Complain(message + "\nСправка: tarnela-calc --help");
    _exit(kExitUsage);
}

// What the arguments ask for. The options of a batch go straight into the
// batch's own options; the rest is settled once every argument is read.
struct Command {
    // Filled directly by the batch's options; main adds the scheme, separator, delimiter and table
    // once parsing is done.
    BatchOptions batch;
    bool isBatch = false;              // --tsv or --csv
    std::optional<char> separator;     // --decimal-separator; else the locale's
    std::optional<char> csvDelimiter;  // --csv=D; else the separator's usual one
    std::optional<std::string> table;  // --table: the file
    std::string sheet;                 // --sheet: of a workbook; else its first
    bool spaces = false;               // --spaces: its cells between runs of spaces
    std::optional<std::string_view> scheme;
    std::vector<std::string_view> rest;  // NAME=TEXT, or the batch's source
    bool explain = false;                // --explain
    // Set by main after Parse, from what OpenClosedStandardOnDevNull found.
    bool stdinClosed = false;            // started without descriptor 0

    std::optional<std::string_view> solve;  // --solve: the argument sought
};

// Nothing accepts no "=VALUE", Value requires one, and OptionalValue takes either; FindOption
// gives a null view when the '=' is absent.
enum class Takes { Nothing, Value, OptionalValue };

// One option of tarnela-calc: how it is written, what it does to the command,
// and what --help says of it. Adding an option is adding a row to kOptions.
struct Option {
    std::string_view name;  // "--csv"
    Takes takes;
    std::string_view value;    // the value's name in the help: "--csv[=D]"
    std::string_view summary;  // its line in the list of options; '\n' starts another
    std::string_view details;  // a paragraph of its own in the help, or empty
    // Called with the text after '=', or a null view when the option is written without it.
    void (*apply)(Command& command, std::string_view value);
    // Parse runs these in a first pass, so --help or --version wins over any error in the other
    // arguments.
    bool first = false;  // answered before any other argument is looked at
    // Matched only as the whole argument: "-h" works, "-h=x" is an unknown parameter.
    std::string_view alias = {};
};

std::string HelpText();

// The CSV cell delimiter: TAB, or a character usable as a decimal separator
// that no quoted cell can begin with.
bool UsableDelimiter(std::string_view text)
{
    // "\t" and any character that passes IsUsableDecimalSeparator are accepted, except '"', which
    // opens a quoted cell; "ab" or an empty text is rejected.
    if (text.size() != 1) return false;
    return text[0] == '\t' || (IsUsableDecimalSeparator(text) && text[0] != '"');
}

void StartBatch(Command& command, bool csv)
{
    // Catches --tsv with --csv; a repeat of the same option is stopped earlier by Parse's
    // duplicate check.
    if (command.isBatch) UsageError("параметры --tsv и --csv задаются один раз и не вместе");
    command.isBatch = true;
    command.batch.csv = csv;
}

// The order of the rows is the order of the help, and a row's index is what Parse uses to reject
// an option given twice.
const Option kOptions[] = {
    {"--decimal-separator",
     Takes::Value,
     "C",
     "десятичный разделитель для чтения и вывода\n(по умолчанию — разделитель локали)",
     {},
     [](Command& command, std::string_view value) {
         if (!IsUsableDecimalSeparator(value))
             UsageError("недопустимый десятичный разделитель " + Quoted(value) +
                        ": нужен один знак препинания ASCII, например «,» или «.»");
         command.separator = value[0];
     }},
    {"--tsv",
     Takes::Nothing,
     {},
     "пакетный расчёт: TSV из ФАЙЛА или stdin",
     "пакетный расчёт из ФАЙЛА или stdin («-» или без ФАЙЛА). Первая\n"
     "строка — имена операндов через TAB, каждая следующая — тексты полей\n"
     "через TAB (недостающие ячейки пусты). Каждая строка выводится в stdout\n"
     "как есть, с тремя столбцами в конце: V (результат), Сообщение и Операнд.\n"
     "Пустые ячейки после последнего столбца (и в заголовке) не считаются,\n"
     "а непустые выводятся после трёх добавленных, в своём порядке.\n"
     "Имя в заголовке читается без пробелов по краям, без учёта регистра,\n"
     "с кириллическими А и В как латинскими и без единицы после запятой или\n"
     "в скобках («A, °C», «A (°C)», «A [МПа]»); столбцы, не названные\n"
     "операндами, выводятся как есть; строки названия над заголовком (одна\n"
     "ячейка текста) пропускаются. Без столбца нужного операнда расчёт\n"
     "отвергается.\n"
     "Текст — UTF-8, UTF-16 с меткой порядка байтов или windows-1251\n"
     "(см. --encoding); вывод — UTF-8.\n"
     "@OVERLONG@ не\n"
     "читается: вместо неё выводится строка с сообщением, и расчёт идёт\n"
     "дальше. Ячейка, которая начинается с кавычки, читается как в CSV (TAB\n"
     "и концы строк в кавычках — часть ячейки); кавычка внутри ячейки —\n"
     "просто знак.\n",
     [](Command& command, std::string_view) { StartBatch(command, false); }},
    {"--csv", Takes::OptionalValue, "D", "пакетный расчёт: CSV с разделителем ячеек D",
     "то же в CSV, как его пишут электронные таблицы: ячейки через D\n"
     "(по умолчанию «;», если десятичный разделитель «,», иначе «,»), по желанию\n"
     "в двойных кавычках (\"\" — кавычка внутри; D и концы строк в кавычках —\n"
     "часть ячейки), концы строк LF или CRLF, возможна метка BOM. D может\n"
     "совпадать с десятичным разделителем: число с ним тогда должно быть\n"
     "в кавычках, как его и пишут таблицы. Вывод — в том же виде, в кавычках\n"
     "только ячейки, которым они нужны.\n"
     "\n"
     "Ячейки читаются так, как их показывает таблица: пробелы (и неразрывные)\n"
     "между группами по три цифры отбрасываются («1 012,00» — это 1012),\n"
     "как и точка перед десятичной запятой («1.012,5») и запятая между\n"
     "тысячами при десятичной точке («1,000»); «10,00%» — это 0,1; минус «−»\n"
     "(и в порядке: «1,00E−01») — это «-»; «(20,00)» — это −20,00. Кавычка,\n"
     "не закрытая до конца входа или в пределах @LIMIT@ (или закрытая строками\n"
     "ниже, но с текстом после неё): строка, где она открыта, получает\n"
     "сообщение «Кавычка в ячейке N не закрыта.», и чтение продолжается\n"
     "со следующей строки.\n",
     [](Command& command, std::string_view value) {
         StartBatch(command, true);
         // "--csv=" gives an empty but non-null view, which UsableDelimiter rejects.
         if (value.data() == nullptr)  // --csv without '='
             return;
         if (!UsableDelimiter(value))
             UsageError("недопустимый разделитель ячеек CSV " + Quoted(value) +
                        ": нужен TAB или один знак препинания ASCII, кроме кавычки");
         command.csvDelimiter = value[0];
     }},
    {"--columns", Takes::Value, "ИМЯ,...", "столбцы входа без строки заголовка",
     "у входа нет строки заголовка, столбцы — эти операнды;\n"
     "у вывода заголовка тоже нет. Так вход можно делить по строкам на части,\n"
     "считать их порознь (например, GNU parallel --pipe) и склеить вывод.\n",
     [](Command& command, std::string_view list) {
         std::vector<std::string>& columns = command.batch.columns;
         // Splits at every comma: "A,B,C" gives A, B and C; "A,,B" keeps an empty middle name, and
         // an empty list gives one empty name.
         for (size_t comma; (comma = list.find(',')) != list.npos; list.remove_prefix(comma + 1))
             columns.emplace_back(list.substr(0, comma));
         columns.emplace_back(list);
     }},
    {"--table", Takes::Value, "ТАБЛИЦА", "целая таблица справочника",
     "узлы и значения берутся из целой таблицы справочника,\n"
     "разложенной, как поля схемы, с любым числом узлов (не меньше двух) по каждому\n"
     "аргументу; задаются только запросы (A, B, AA, BB, какие есть в схеме). Для\n"
     "каждого запроса выбирается ячейка: по каждому аргументу первый в порядке\n"
     "таблицы промежуток между соседними узлами, в котором лежит запрос, а вне\n"
     "таблицы — ближайший крайний; она считается так, как если бы её тексты были\n"
     "введены в поля. В пакетном расчёте у вывода ещё столбец «Ячейка» с выбранными\n"
     "узлами. ТАБЛИЦА с именем на «.csv» читается как CSV (разделитель ячеек — как\n"
     "у --csv), иначе как TSV; не больше 64 МиБ. Неверная таблица отвергается до\n"
     "любого расчёта (код 2) с именем ячейки: A1 — первая ячейка первой строки.\n",
     [](Command& command, std::string_view path) {
         // A bare "--table" never reaches here, since FindOption demands a value for Takes::Value.
         if (path.empty()) UsageError("в --table= не указан файл таблицы");
         command.table.emplace(path);
     }},
    {"--encoding", Takes::Value, "КОДИРОВКА", "кодировка входа и таблицы: utf-8, utf-16 или cp1251",
     "кодировка входа и файла --table: utf-8, utf-16\n"
     "или cp1251 (windows-1251). Без параметра она определяется сама: UTF-16 —\n"
     "по метке порядка байтов; иначе UTF-8, если первые 64 КиБ от первого\n"
     "не-ASCII байта — верный UTF-8, а если нет — windows-1251 (о чём\n"
     "сообщается в stderr, когда это терминал). Неверный байт в тексте UTF-8\n"
     "читается как U+FFFD. Строки кончаются LF или CRLF, а в файле, где первая\n"
     "строка кончается одним CR, — CR. Вывод всегда в UTF-8.\n",
     [](Command& command, std::string_view value) {
         const std::optional<TextEncoding> encoding = ParseEncodingName(value);
         if (!encoding)
             UsageError("неизвестная кодировка " + Quoted(value) + "; допустимы utf-8, utf-16, cp1251");
         command.batch.encoding = *encoding;
     }},
    {"--sheet", Takes::Value, "ЛИСТ", "лист книги .xlsx или .ods (по умолчанию первый)",
     "лист книги, из которой читаются таблица (--table) или пакет.\n"
     "Книга .xlsx или .ods узнаётся по содержимому, а не по имени; числа\n"
     "берутся такими, какими они хранятся в книге (со всеми знаками), даты —\n"
     "как числа, формулы — их последними значениями. Без --sheet читается\n"
     "первый лист.\n",
     [](Command& command, std::string_view name) {
         if (name.empty()) UsageError("в --sheet= не указано имя листа");
         command.sheet = name;
     }},
    {"--spaces", Takes::Nothing, {}, "ячейки --table разделены пробелами",
     "в файле --table ячейки разделены пробелами (сколько угодно подряд),\n"
     "как их расставляет pdftotext -layout; строки не из чисел над таблицей и под\n"
     "ней (заголовок, колонтитул) пропускаются, среди строк таблицы — ошибка.\n",
     [](Command& command, std::string_view) { command.spaces = true; }},
    {"--solve", Takes::Value, "АРГУМЕНТ", "найти АРГУМЕНТ, при котором результат равен V",
     "вместо результата — значения АРГУМЕНТА (A, B, AA, BB, какие есть\n"
     "в схеме), при которых результат равен V: задаются операнды схемы без\n"
     "АРГУМЕНТА и V=ТЕКСТ (с --table — остальные запросы и V). В ячейке результат\n"
     "линеен по АРГУМЕНТУ, корень точный, округлён к одинарной точности один раз\n"
     "и лежит между узлами. Корни выводятся в одну строку по возрастанию через\n"
     "«; », каждый в наименьшем числе цифр, которые читаются как то же число;\n"
     "если результат на всём промежутке равен V — «X…Y». С --table решается\n"
     "каждый промежуток между соседними узлами АРГУМЕНТА. Корня нет — код 1\n"
     "и сообщение «V: V от … до … в этой ячейке» (в таблице — «… в таблице при\n"
     "этих запросах»). В пакетном расчёте в заголовке V вместо АРГУМЕНТА, в конце\n"
     "строк столбцы АРГУМЕНТ (корни), Сообщение, Операнд, с --table ещё Ячейка\n"
     "(ячейки корней через «; »). С --explain — расчёт P и Q (результатов в узлах\n"
     "ячейки) и строка корня для каждой ячейки с корнем.\n",
     [](Command& command, std::string_view name) { command.solve = name; }},
    {"--explain",
     Takes::Nothing,
     {},
     "вместо одного результата — весь расчёт: каждая\nлинейная интерполяция с её числами, последней\n"
     "строкой V = результат; на пакетный расчёт\nне влияет (столбцов не добавляет)",
     {},
     // The worked calculation instead of the bare result; a batch keeps its
     // one row per row.
     [](Command& command, std::string_view) { command.explain = true; }},
    {"--help",
     Takes::Nothing,
     {},
     "эта справка",
     {},
     [](Command&, std::string_view) {
         // Reached from Parse's first pass, so the help is printed and the program exits 0 before
         // any other argument is checked.
         WriteOut(HelpText());
         _exit(0);
     },
     true,
     "-h"},
    {"--version",
     Takes::Nothing,
     {},
     "версия программы",
     {},
     [](Command&, std::string_view) {
         // TARNELA_VERSION must be a string literal, joined to the text at compile time.
         WriteOut("tarnela-calc " TARNELA_VERSION "\n");
         _exit(0);
     },
     true},
};

// "--csv[=D]", "--table=ТАБЛИЦА": the option as the help writes it.
std::string Spelled(const Option& option)
{
    // "--tsv" stays as is, "--sheet" becomes "--sheet=ЛИСТ" and "--csv" becomes "--csv[=D]".
    std::string text(option.name);
    if (option.takes == Takes::Value)
        text.append("=").append(option.value);
    else if (option.takes == Takes::OptionalValue)
        text.append("[=").append(option.value).append("]");
    return text;
}

// Characters, not bytes, for lining up the help's columns.
std::size_t Width(std::string_view text)
{
    // Counts every byte except UTF-8 continuation bytes (10xxxxxx), so "ЛИСТ", eight bytes, counts
    // as four.
    return static_cast<std::size_t>(std::count_if(
        text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// A help paragraph with the record limit named as the batch's messages name it.
std::string WithLimit(std::string_view details)
{
    std::string text(details);
    // Every occurrence of each mark is replaced with the text the batch's own messages use.
    for (const auto& [mark, name] :
         {std::pair<std::string_view, std::string>{"@OVERLONG@", OverlongRecordText()},
          {"@LIMIT@", RecordLimitName()}}) {
        for (std::size_t at; (at = text.find(mark)) != text.npos;) text.replace(at, mark.size(), name);
    }
    return text;
}

std::string HelpText()
{
    std::string text =
        "Использование:\n"
        "  tarnela-calc [--decimal-separator=C] [--explain] СХЕМА ИМЯ=ТЕКСТ ...\n"
        "  tarnela-calc [--decimal-separator=C] СХЕМА --tsv [--] [ФАЙЛ|-]\n"
        "  tarnela-calc [--decimal-separator=C] СХЕМА --csv[=D] [--] [ФАЙЛ|-]\n"
        "  tarnela-calc [--decimal-separator=C] [--explain] СХЕМА --table=ТАБЛИЦА ЗАПРОС=ТЕКСТ ...\n"
        "  tarnela-calc [--decimal-separator=C] СХЕМА --table=ТАБЛИЦА --tsv|--csv[=D] [--] [ФАЙЛ|-]\n"
        "  tarnela-calc [--explain] СХЕМА --solve=АРГУМЕНТ [--table=ТАБЛИЦА] ИМЯ=ТЕКСТ ... V=ТЕКСТ\n"
        "  tarnela-calc --help | --version\n"
        "\n"
        "Линейная интерполяция в таблице по одной из схем, с теми же проверками,\n"
        "округлением и текстом результата, что и в окне программы.\n"
        "\n"
        "СХЕМА и её операнды в порядке чтения:\n";
    // One line per scheme in kAllSchemes: its name, then its operands in reading order.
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
        "Операнд, не заданный в аргументах, считается пустым полем. «--» завершает\n"
        "параметры: всё, что после него, — СХЕМА, ИМЯ=ТЕКСТ или ФАЙЛ, даже если\n"
        "начинается с «-» (tarnela-calc 1-0 --tsv -- -t.tsv).\n"
        "\n"
        "Один расчёт: результат выводится в stdout. Ошибка ввода выводится\n"
        "в stderr как «ИМЯ: СООБЩЕНИЕ», ошибка вычисления — своим сообщением.\n";
    // Only options with details get a paragraph; the others appear only in the list that follows.
    for (const Option& option : kOptions) {
        if (!option.details.empty())
            text.append("\n").append(Spelled(option)).append(": ").append(WithLimit(option.details));
    }
    text += "\nПараметры:\n";
    // Summaries start at column 25: "  --decimal-separator=C" is 23 wide, and 23 + 2 is not past
    // 25, so it gets 2 spaces; anything wider gets only 2 spaces and its summary starts later.
    constexpr std::size_t kSummaryColumn = 25;
    for (const Option& option : kOptions) {
        std::string spelled = Spelled(option);
        if (!option.alias.empty()) spelled = std::string(option.alias) + ", " + spelled;
        std::string line = "  " + spelled;
        line.append(Width(line) + 2 > kSummaryColumn ? 2 : kSummaryColumn - Width(line), ' ');
        // Each '\n' in the summary starts a new line indented to the summary column.
        for (std::string_view summary = option.summary;;) {
            const std::size_t end = summary.find('\n');
            line.append(summary.substr(0, end)).append("\n");
            if (end == summary.npos) break;
            summary.remove_prefix(end + 1);
            line.append(kSummaryColumn, ' ');
        }
        text += line;
    }
    text +=
        "\n"
        "Коды завершения: 0 — результат получен (в пакетном режиме — все строки\n"
        "обработаны), 1 — ошибка ввода, 2 — ошибка вызова или файла,\n"
        "3 — ошибка вычисления. Если читатель вывода ушёл (например, `| head`),\n"
        "программа завершается сигналом SIGPIPE. После SIGINT, SIGTERM или SIGHUP\n"
        "вывод кончается целой строкой, и программа завершается тем же сигналом.\n"
        "При ошибке записи (например, диск полон) — код 2, а файл вывода\n"
        "укорачивается до последней целой строки. Файл, который служит и входом,\n"
        "и выводом (`f >> f`), не читается: код 2. Без stdout (`>&-`) программа\n"
        "не считает ничего, без stdin — не читает пакет из него: код 2. Когда\n"
        "не хватает памяти — «не хватает памяти», код 2, вывод кончается целой\n"
        "строкой.\n";
    return text;
}

// The row of kOptions that arg is, with its value (a null view when the
// option is written without '='); a usage error when there is none.
std::pair<const Option*, std::string_view> FindOption(std::string_view arg)
{
    // The name is everything before the first '=', or the whole argument when there is none.
    const std::size_t eq = arg.find('=');
    const std::string_view name = arg.substr(0, eq);
    for (const Option& option : kOptions) {
        // An alias is compared with the whole argument, so it never carries a value.
        if (name != option.name && (option.alias.empty() || arg != option.alias)) continue;
        if (eq == arg.npos) {
            if (option.takes == Takes::Value)
                UsageError("у параметра " + std::string(option.name) + " нет значения: " + Spelled(option));
            return {&option, {}};
        }
        // An option that takes nothing but is written with '=' falls through the loop and ends as
        // an unknown parameter.
        if (option.takes != Takes::Nothing) return {&option, arg.substr(eq + 1)};
    }
    UsageError("неизвестный параметр " + Quoted(arg));
}

// "-" alone names stdin as the batch's source and is not an option; "--" is handled by Parse
// before this is asked.
bool IsOption(std::string_view arg) { return arg.starts_with("-") && arg != "-"; }

Command Parse(int argc, char** argv)
{
    Command command;
    // --help and --version answer whatever else the arguments hold.
    for (int i = 1; i < argc && std::string_view(argv[i]) != "--"; ++i) {
        const std::string_view arg = argv[i];
        for (const Option& option : kOptions) {
            if (option.first && (arg == option.name || arg == option.alias)) option.apply(command, {});
        }
    }
    // Marks rows of kOptions already applied; an option given by its alias counts as the same
    // option.
    bool given[std::size(kOptions)] = {};
    bool options = true;  // until "--"
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (options && arg == "--") {
            options = false;
        } else if (options && IsOption(arg)) {
            const auto [option, value] = FindOption(arg);
            // The pointer difference is the row's index in kOptions.
            bool& seen = given[option - kOptions];
            if (seen) UsageError("параметр " + std::string(option->name) + " задан дважды");
            seen = true;
            option->apply(command, value);
        } else if (!command.scheme) {
            command.scheme = arg;
        } else {
            command.rest.push_back(arg);
        }
    }
    return command;
}

// The texts of NAME=TEXT arguments, in the reading order (absent operands
// empty). Operands before firstGiven may not be given: with --table they come
// from the table.
std::vector<std::string_view> GivenTexts(const SchemeDef& def,
                                         const std::vector<std::string_view>& assignments,
                                         std::size_t firstGiven)
{
    // An operand not named stays an empty view, the same text as "NAME=" gives.
    std::vector<std::string_view> texts(def.operands.size());
    std::vector<bool> given(def.operands.size());
    for (std::string_view arg : assignments) {
        const size_t eq = arg.find('=');
        // "=5" and "A" are rejected; the text is everything after the first '=', so "A=1=2" gives
        // "1=2".
        if (eq == std::string_view::npos || eq == 0)
            UsageError("аргумент " + Quoted(arg) + " не имеет вида ИМЯ=ТЕКСТ");
        const std::string_view name = arg.substr(0, eq);
        const int index = OperandIndex(def, name);
        if (index < 0) UsageError("в схеме " + std::string(def.name) + " нет операнда " + Quoted(name));
        // Operands before firstGiven are filled from the table: with 6 operands and 2 ranges,
        // indices 0 to 3 are refused and only 4 and 5 may be given.
        if (static_cast<std::size_t>(index) < firstGiven)
            UsageError("операнд " + Quoted(name) +
                       " берётся из таблицы; с --table задаются только "
                       "запросы (" +
                       QueryNames(def) + ")");
        if (given[index]) UsageError("операнд " + Quoted(name) + " задан дважды");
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
    // Only EMathError is turned into status 3; any other exception passes on to the caller.
    try {
        const auto [outcome, message, worked] = calculate();
        if (outcome.problem != InputProblem::None) {
            // outcome.operand indexes the scheme's operands to name the field the problem is in.
            WriteErr(std::string(def.operands[outcome.operand]) + ": " + message + "\n");
            return kExitInput;
        }
        // The worked text is written as given; only the bare value gets a line end added here.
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
    // A firstGiven of 0 lets every operand of the scheme be given.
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
    // The queries are the last operands, one for each range of the scheme.
    const std::size_t firstQuery = def.operands.size() - def.ranges.size();
    const std::vector<std::string_view> texts = GivenTexts(def, assignments, firstQuery);
    const std::span<const std::string_view> queries(texts.begin() + firstQuery, texts.end());
    return Answer(def, separator, [&] {
        TableAnswer answer = CalculateInTable(table, queries, separator);
        std::string worked;
        // The worked calculation is built only when the table gave an answer without an input
        // problem.
        if (explain && answer.calc.problem == InputProblem::None)
            worked = ExplainTableAnswer(def.scheme, answer, separator);
        return std::tuple(answer.calc, std::move(answer.message), std::move(worked));
    });
}

// --solve with NAME=TEXT: V=TEXT stands in the sought argument's slot.
int RunSolveCommand(const Command& command, const SchemeDef& def, const WholeTable* table)
{
    // main has already checked the axis and stored it before calling this.
    const int axis = command.batch.solveAxis;
    const std::string_view sought = SoughtName(def, axis);
    std::vector<std::string> renamed;
    renamed.reserve(command.rest.size());
    bool target = false;
    for (std::string_view arg : command.rest) {
        const std::string_view name = arg.substr(0, arg.find('='));
        std::string problem;
        if (name == kResultName) {
            if (target) UsageError("операнд «V» задан дважды");
            target = true;
            // The result's name is replaced by the sought argument's, keeping "=TEXT": with A
            // sought, "V=5" becomes "A=5", so GivenTexts puts the target in that argument's slot.
            renamed.push_back(std::string(sought) + std::string(arg.substr(name.size())));
            continue;
        }
        // Names SolveOperandIndex does not know are left for GivenTexts to reject with its own
        // message.
        if (SolveOperandIndex(def, axis, name, problem) >= 0 && !problem.empty())
            UsageError("операнд " + Quoted(name) + ": " + problem);
        renamed.emplace_back(arg);
    }
    // The views point into renamed, which stays alive for as long as texts is used.
    const std::vector<std::string_view> assignments(renamed.begin(), renamed.end());
    const std::size_t firstGiven = table ? def.operands.size() - def.ranges.size() : 0;
    const std::vector<std::string_view> texts = GivenTexts(def, assignments, firstGiven);
    return RunSolveOne(def, table, axis, texts, command.batch.decimalSeparator, command.explain);
}

// Runs the batch the command describes, its options complete.
int RunBatchCommand(const Command& command)
{
    const std::vector<std::string_view>& rest = command.rest;
    // A batch takes at most one source.
    if (rest.size() > 1) UsageError("лишний аргумент " + Quoted(rest[1]));
    // No source, or "-", means stdin.
    if (rest.empty() || rest[0] == "-") {
        if (command.stdinClosed) {
            // Reading /dev/null would answer no rows as if all were well.
            Complain("stdin закрыт");
            return kExitUsage;
        }
        return RunBatchOnFd(command.batch, STDIN_FILENO);
    }
    const std::string path(rest[0]);
    // O_CLOEXEC keeps the file from being inherited by any program this one starts.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        Complain("не удаётся открыть " + Quoted(path) + ": " + ErrnoText(error));
        return kExitUsage;
    }
    BatchOptions options = command.batch;
    options.source = path;
    // Detection goes by the first bytes, so a workbook is recognised whatever its name; the
    // original descriptor is closed once its rows are copied into the file in memory.
    if (IsWorkbookFd(fd)) {
        // The sheet's rows come as records of the batch's own format.
        std::string message;
        const int book = WorkbookBatchInput(path, command.sheet, options, message);
        ::close(fd);
        if (book < 0) {
            Complain(message);
            return kExitUsage;
        }
        fd = book;
        // The sheet's rows are written in UTF-8, so any --encoding given applies only to plain
        // text files.
        options.encoding = TextEncoding::Utf8;  // as WorkbookBatchInput writes them
    }
    // Every path that opens a descriptor here closes it after the batch ends, including the one
    // made for a workbook.
    const int status = RunBatchOnFd(std::move(options), fd);
    ::close(fd);
    return status;
}

}  // namespace

int main(int argc, char** argv)
{
    // Before anything opens a file: a closed descriptor 0, 1 or 2 would be
    // taken by the next file or pipe.
    const ClosedStandard closed = OpenClosedStandardOnDevNull();
    // Set up before any parsing or loading so that allocations made later fall under its handling.
    HandleMemoryFailures();
    if (closed.out) {
        // Results written to /dev/null would be a silent success.
        Complain("stdout закрыт");
        return kExitUsage;
    }
    // A closed output is seen as EPIPE: stdout's ends the program by SIGPIPE
    // on purpose, stderr's only loses the message.
    std::signal(SIGPIPE, SIG_IGN);
    // Past the file size limit a write fails with EFBIG, reported like any
    // write error, instead of the default SIGXFSZ killing the program unheard.
    std::signal(SIGXFSZ, SIG_IGN);

    Command command = Parse(argc, argv);
    // Parse leaves this false; only main knows what was found closed at start-up.
    command.stdinClosed = closed.in;
    if (!command.scheme) UsageError("не указана схема (" + SchemeNames(" или ") + ")");
    const std::optional<Scheme> scheme = SchemeFromName(*command.scheme);
    if (!scheme)
        UsageError("неизвестная схема " + Quoted(*command.scheme) + "; допустимы " + SchemeNames(", "));
    if (!command.batch.columns.empty() && !command.isBatch)
        UsageError("параметр --columns задаётся только с --tsv или --csv");

    BatchOptions& options = command.batch;
    options.scheme = *scheme;
    // Without --decimal-separator the locale's separator is used for reading and output alike.
    options.decimalSeparator = command.separator ? *command.separator : DecimalSeparator();
    // Spreadsheets in decimal-comma locales separate cells with ';'. The
    // delimiter may equal the decimal separator: spreadsheets then put every
    // number that holds it in quotes.
    const char csvDelimiter = command.csvDelimiter.value_or(options.decimalSeparator == ',' ? ';' : ',');
    // The delimiter is stored only for CSV; a TSV batch keeps its own.
    if (options.csv) options.delimiter = csvDelimiter;
    std::optional<WholeTable> table;
    if (command.table) {
        TableFileOptions tableOptions;
        tableOptions.scheme = *scheme;
        tableOptions.decimalSeparator = options.decimalSeparator;
        tableOptions.encoding = options.encoding;
        // Saying which encoding was guessed is done only when stderr is a terminal, as the help
        // promises.
        tableOptions.sayEncoding = isatty(STDERR_FILENO);
        tableOptions.sheet = command.sheet;
        // Only a table whose name IsCsvTableName accepts is read as CSV with the batch's
        // delimiter; any other is read as TSV.
        if (IsCsvTableName(*command.table)) tableOptions.csvDelimiter = csvDelimiter;
        std::string message;
        // With --spaces only the scheme and decimal separator are passed on; the encoding, sheet
        // and delimiter play no part.
        table = command.spaces ? LoadSpacedTableFile(*command.table, *scheme, options.decimalSeparator, message)
                               : LoadTableFile(*command.table, tableOptions, message);
        if (!table) {
            Complain(message);
            return kExitUsage;
        }
        // The pointer stays valid because table lives in main until the program returns.
        options.table = &*table;
    }
    if (command.solve) {
        const SchemeDef& def = GetScheme(*scheme);
        options.solveAxis = SoughtAxis(def, *command.solve);
        if (options.solveAxis < 0)
            UsageError("в схеме " + std::string(def.name) + " нет аргумента " + Quoted(*command.solve) +
                       "; искать можно " + QueryNames(def));
        // A solve without --tsv or --csv ends here; a batch solve goes on to RunBatchCommand with
        // solveAxis set.
        if (!command.isBatch) return RunSolveCommand(command, def, table ? &*table : nullptr);
    }
    if (command.isBatch) return RunBatchCommand(command);
    const char separator = options.decimalSeparator;
    // Without a batch or a table, the arguments are one row's NAME=TEXT operands.
    if (table) return RunTableOne(GetScheme(*scheme), *table, command.rest, separator, command.explain);
    return RunOne(GetScheme(*scheme), command.rest, separator, command.explain);
}
