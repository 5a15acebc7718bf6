/*
 * Builds the help text of the command-line tool, both the list of all commands and the page of a
 * single one. The wording lives in one static table, which TextOf searches by command name. Which
 * commands appear, their order and their synopsis come from the Command objects the caller passes
 * in, and the table only adds a purpose and option descriptions. The functions return strings and
 * print nothing, so the caller decides where the help goes.
 */
#include "cli_help.h"

#include <utility>
#include <vector>

namespace ruvo::cli {
namespace {

// One line pair of a help page. The option text is for display only: it shows the spelling
// together with its placeholder or choices, and changing it does not change what ParseArgs
// accepts. Plain pointers to literals let the shared entries below be constexpr.
struct OptionHelp {
    const char* option;
    const char* text;
};

// The help of one command. The name has to equal Command::name exactly, letter case included,
// because that is the only link between this table and the registered commands.
struct CommandText {
    const char* name;
    const char* purpose;
    std::vector<OptionHelp> options;
};

// Shared sentences of the options that several commands take.
constexpr OptionHelp kRole{"--role tender|bid", "按招标方或投标方处理；缺省为程序目录设置文件 setinfo 的角色"};
// Commands where the password means something else, such as new, unpack and pack, spell out their
// own entry instead of using this one.
constexpr OptionHelp kPassword{"--password 密码",
                               "工程密码；缺省取环境变量 RUVO_PROJECT_PASSWORD，受密码保护的工程没有密码时为用法错误"};
// The check command words its own --sprj entry, since there the option filters the listed results
// and has no default of 0.
constexpr OptionHelp kSprj{"--sprj N", "单项工程的序号，从 0 起，缺省为 0"};
// Where the help says what the JSON holds, as for new and import, the command has its own entry.
constexpr OptionHelp kJson{"--json", "以 JSON 输出结果"};

// The table is built once, on the first call, and stays constant until the program ends. TextOf
// can therefore hand out pointers into it. The order of the entries has no effect on the output,
// because ToolHelp follows the order of its commands argument.
const std::vector<CommandText>& Texts() {
    static const std::vector<CommandText> texts = {
        {"info",
         "显示文件的类型及其概要（数据表文件、ATemp.xml、工程文件、招标/投标文件、设置文件、接收的招标文件、接口文件）",
         {{"--password 密码", "工程文件的工程密码（缺省取 RUVO_PROJECT_PASSWORD），没有密码时只显示类型和条目；"
                              "招标/投标文件以设置中的压缩密码打开，失败时再试此密码"},
          kJson}},
        {"dump",
         "列出数据表文件、ATemp.xml 或工程文件某个单项工程的全部行",
         {{"--table 表代码", "只列出这一张表（如 JBXX、JZGC）"},
          kSprj,
          {"--password 密码", "工程文件的工程密码，缺省取 RUVO_PROJECT_PASSWORD；受保护的工程必须给出"},
          kJson}},
        {"new",
         "由程序目录的模板新建招标工程或投标工程",
         {{"--role tender|bid", "新建招标工程或投标工程；缺省为程序目录设置文件 setinfo 的角色"},
          {"-o P.RD", "新工程文件"},
          {"--name 工程名称", "招标工程的名称"},
          {"--unit 建设单位", "招标工程的建设单位"},
          {"--password 密码", "招标工程：新工程的密码；投标工程：所接收招标工程的密码（缺省取 RUVO_PROJECT_PASSWORD）"},
          {"--lock-password 锁定密码", "招标工程的锁定密码，缺省与工程密码相同"},
          {"--tender 招标文件", "投标工程所接收的招标文件（.招标文件 或 .补充文件）"},
          {"--info 引用号=内容", "填写基本信息中该引用号的内容，可多次给出（投标工程须给出投标人名称 JBXX_TB_TBR）"},
          {"--explanation 总说明.rtf", "总说明的 RTF 文本"},
          {"--bid-explanation 填表说明.rtf", "填表说明的 RTF 文本"},
          {"--json", "以 JSON 输出新工程的文件、角色、名称和单项工程数"}}},
        {"check",
         "对工程做计算性检查或符合性检查，按部分和数据表列出检查结果",
         {{"--kind computational|normative", "计算性检查（Rule/）或符合性检查（RuleSpecial/）"},
          {"--sprj N", "只列出这个单项工程的结果"},
          kRole,
          kPassword,
          {"--fail-on must-fix|any", "有必须修改的结果（或任何结果）时以退出码 3 结束"},
          kJson}},
        {"report",
         "把招标报表/、投标报表/ 或 检查报表/ 中的一张报表输出为 PDF",
         {{"--name 报表名称", "报表名称，如 \"表3-1 封面\"、\"符合性检查报表\""},
          kSprj,
          {"-o FILE.pdf", "输出的 PDF 文件"},
          kRole,
          kPassword}},
        {"generate",
         "生成招标文件（.zbs）或投标文件（.tbs）：检查、全部报表合并的 PDF、工程包和 BusConf.xml",
         {{"-o FILE.zbs|FILE.tbs", "输出文件；工程包 FILE.RD 写在它旁边"},
          kRole,
          kPassword,
          {"--ignore-findings", "检查有结果时仍然生成"}}},
        {"import",
         "通过接口库 libRUVO.so 把标准接口数据（明文或加密）导入单项工程，结果另存为新工程",
         {kSprj, {"-o OUT.RD", "导入后的工程文件"}, kRole, kPassword, {"--json", "以 JSON 输出导入方式和结果文件"}}},
        {"export-xml", "把单项工程导出为标准接口数据", {kSprj, {"-o 接口文件", "输出的接口文件"}, kRole, kPassword}},
        {"encrypt", "按 Setting.ini [Set] InterfaceKey 生成加密的接口文件", {{"-o 加密文件", "输出的加密文件"}}},
        {"unpack",
         "解开工程文件、招标/投标文件或设置文件",
         {{"-o 文件夹", "解开到的文件夹"}, {"--password 密码", "压缩密码；招标/投标文件缺省为设置中的压缩密码"}}},
        {"pack",
         "把文件夹打包为工程文件、招标文件或投标文件",
         {{"-o 文件", "输出文件"},
          {"--kind rd|zbs|tbs", "工程文件、招标文件或投标文件"},
          {"--role tender|bid", "工程文件按招标方或投标方打包（决定所含的说明 PDF），缺省为投标方"},
          {"--password 密码", "招标/投标文件的压缩密码，缺省为设置中的压缩密码"}}},
        {"make-setinfo",
         "生成程序目录的设置文件 setinfo（写到 -o 指定处）",
         {{"--role tender|bid", "招标工具或投标工具"},
          {"-o 文件", "输出的设置文件"},
          {"--title 标题", "程序标题"},
          {"--area-code 地区编码", "地区编码"},
          {"--other2 文本", "附加文字"},
          {"--other3 文本", "关于文字"},
          {"--start-image 图片", "启动画面图片"}}},
        {"make-edf",
         "生成 EDF 格式的接收招标文件（SQLite 的 Param 与 Stream 表）",
         {{"-o FILE", "输出文件"},
          {"--summary 项目信息.xml", "项目信息（summary 流）"},
          {"--rd PACKAGE.RD", "招标工程包（BUSINESS_RD 流）"},
          {"--param Token=Value", "Param 表的一项，如 DocumentIdentifier=…，可多次给出"},
          {"--stream NAME=FILE", "Stream 表的一项，可多次给出"}}},
        {"make-packed-tender",
         "生成打包格式（%RDS-4.0%）的接收招标文件",
         {{"-o FILE", "输出文件"},
          {"--body ARCHIVE", "现成的 zip 或 7z 内容"},
          {"--body-dir DIR", "把文件夹打成内容"},
          {"--project-name N", "内容中招标信息的项目名称"},
          {"--project-code C", "项目编码"},
          {"--tenderer T", "招标人"},
          {"--id ID", "招标文件标识"},
          {"--version-text V.A", "版本文字"},
          {"--rd PACKAGE.RD", "放进内容的招标工程包"},
          {"--version 1|2|N", "打包格式头的版本，缺省为 2"},
          {"--text2 T", "格式头的第二段文字"},
          {"--text3 T", "格式头的第三段文字"}}},
        {"burn",
         "把文件刻录到光盘（或 stdio: 伪刻录机的文件）",
         {{"--drive 刻录机", "/dev/sr0 或 stdio:/路径/disc.iso"},
          {"--label 光盘名称", "光盘卷标"},
          {"--finalize", "刻录后封闭光盘"}}},
        {"disc-info", "显示刻录机中光盘的状态", {{"--drive 刻录机", "/dev/sr0 或 stdio:/路径/disc.iso"}}},
        {"drives", "列出 libburn 找到的刻录机", {}},
        {"online",
         "企业平台的服务：登录（login）、企业资质（aptitudes）、项目经理（managers），地址取自 Setting.ini",
         {{"--user 用户名", "平台的用户名"},
          {"--password-env 变量名", "存放平台密码的环境变量，缺省为 RUVO_ONLINE_PASSWORD（密码不从命令行给出）"},
          {"--check", "managers：同时查询每位项目经理是否已在其他项目中"},
          kJson}},
        {"diff",
         "比较两个工程（如招标工程与投标工程、原工程与补充后的工程）逐表列出增删改",
         {kSprj,
          {"--conformity", "投标工程改动了招标不许改动的内容时以退出码 3 结束"},
          {"--pdf 报告.pdf", "把比较结果输出为 PDF 报告"},
          kPassword,
          kJson}},
        {"carry-over",
         "把已报价的投标工程接到招标补充文件上：报价随清单项带过去，新增的清单项待报价",
         {{"--supplement 补充文件", "招标方的补充文件（.补充文件）"},
          {"-o 新工程.RD", "接续后的投标工程"},
          kRole,
          kPassword,
          kJson}},
        {"excel-export",
         "把单项工程某个部分的清单导出为 Excel 工作簿",
         {{"--module JZ|JD|JS|CS", "建筑工程、机电设备及安装工程、金属结构设备及安装工程或措施项目"},
          kSprj,
          {"-o FILE.xlsx", "输出的工作簿"},
          kRole,
          kPassword}},
        {"excel-import",
         "按列的对应关系把 Excel 工作簿（.xlsx 或 .xls）的清单导入单项工程某个部分，结果另存为新工程",
         {{"--module JZ|JD|JS|CS", "导入到的部分"},
          {"--sheet 工作表", "工作表名称，缺省为第一张"},
          {"--start N", "第一行数据的行号，缺省为 2"},
          {"--end N", "最后一行数据的行号，0 表示到最后"},
          {"--map 字段=列,…", "字段与列的对应，如 项目编码=A,项目名称=C,单位=E,数量=F"},
          {"--division", "按项目编码分级为分部"},
          {"--items", "只导入清单项"},
          kSprj,
          {"-o OUT.RD", "导入后的工程文件"},
          kRole,
          kPassword}},
    };
    return texts;
}

// Searches linearly and returns null for a command without an entry; both callers have to handle
// that case.
const CommandText* TextOf(const QString& name) {
    for (const CommandText& t : Texts())
        if (name == QString::fromUtf8(t.name))
            return &t;
    return nullptr;
}

} // namespace

// Lists every command passed in, including those without an entry in the table, which show up with
// their name and an empty purpose.
QString ToolHelp(const QList<Command>& commands) {
    // The codes 0 to 2 named in this text repeat the ExitCode values of cli.h, so a change there
    // has to be made here too.
    QString text = QStringLiteral("用法: ruvo-cli [--home 程序目录] 命令 [参数...]\n"
                                  "       ruvo-cli --version | --help | help 命令 | 命令 --help\n\n"
                                  "程序目录缺省为 RUVO_HOME，或本程序所在的文件夹。退出码：0 成功，1 输入被拒绝"
                                  "（原因写在标准错误），2 用法错误，3 check --fail-on 满足。\n\n命令:\n");
    // A first pass finds the longest name, so that the purposes line up in one column. With
    // "make-packed-tender" (18 characters) as the longest, "info" is padded with 14 blanks before
    // the two separating ones.
    qsizetype width = 0;
    for (const Command& c : commands)
        width = std::max(width, QString::fromUtf8(c.name).size());
    for (const Command& c : commands) {
        const CommandText* t = TextOf(QString::fromUtf8(c.name));
        // Both values go into one arg call, which fills the markers in a single pass. A percent
        // sign inside a purpose, as in "%RDS-4.0%", is thus never taken for a marker, as it could
        // be with chained calls.
        text += QStringLiteral("  %1  %2\n")
                    .arg(QString::fromUtf8(c.name).leftJustified(width), t ? QString::fromUtf8(t->purpose) : QString());
    }
    return text;
}

// Puts the page together from two sources: the usage line from the command's own synopsis, then
// the purpose and options from the table.
QString CommandHelp(const Command& command) {
    const CommandText* t = TextOf(QString::fromUtf8(command.name));
    QString text = QStringLiteral("用法: ruvo-cli [--home 程序目录] %1\n").arg(QString::fromUtf8(command.synopsis));
    // Without a table entry the usage line alone is still a valid answer.
    if (!t)
        return text;
    text += QStringLiteral("\n%1\n").arg(QString::fromUtf8(t->purpose));
    // A command without options, such as drives, gets no empty heading.
    if (!t->options.empty()) {
        text += QStringLiteral("\n选项:\n");
        for (const OptionHelp& o : t->options)
            text += QStringLiteral("  %1\n      %2\n").arg(QString::fromUtf8(o.option), QString::fromUtf8(o.text));
    }
    return text;
}

// Matches whole arguments at any position, so "--help" counts after other options too, but
// "--help=x" does not. It has to be asked before ParseArgs runs: unless a command lists them,
// ParseArgs throws a usage error for "--help" and takes "-h" as a positional argument.
bool AsksForHelp(const QStringList& args) {
    return args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h"));
}

} // namespace ruvo::cli
