#include "commandline.h"

namespace tessaro {

std::optional<WindowOptions> ParseWindowArgs(const QStringList& args, QString* error,
                                             const QString& languageFromEnvironment) {
  WindowOptions o;
  bool languageGiven = false;
  for (qsizetype i = 0; i < args.size(); ++i) {
    if (args[i] == QLatin1String("--help") || args[i] == QLatin1String("-h")) {
      o.help = true;
      continue;
    }
    if (args[i] == QLatin1String("--version")) {
      o.version = true;
      continue;
    }
    // "--name value" or "--name=value".
    QString name = args[i], value;
    const qsizetype equals = name.indexOf(QLatin1Char('='));
    if (equals > 0) {
      value = name.mid(equals + 1);
      name.truncate(equals);
    }
    static const QStringList kTaken = {"--gap", "--lang", "--model", "--tcp", "--serial"};
    if (!kTaken.contains(name)) {
      *error = QStringLiteral("unknown argument %1").arg(args[i]);
      return std::nullopt;
    }
    if (equals < 0) {
      if (++i >= args.size()) {
        *error = QStringLiteral("option %1 needs a value").arg(name);
        return std::nullopt;
      }
      value = args[i];
    }
    if (name == QLatin1String("--gap")) {
      const std::optional<int> gap = GapFromText(value);
      if (!gap) {
        *error = QStringLiteral("--gap: give whole milliseconds from 0 to %1").arg(kMaxGapMs);
        return std::nullopt;
      }
      o.gapMs = *gap;
    } else if (name == QLatin1String("--model")) {
      o.model = ModelFromName(value);
      if (!o.model) {
        *error = QStringLiteral("--model: unknown model %1").arg(value);
        return std::nullopt;
      }
    } else if (name == QLatin1String("--tcp")) {
      const qsizetype colon = value.lastIndexOf(u':');
      o.tcpHost = colon < 0 ? value : value.left(colon);
      bool ok = colon < 0;
      const int port = colon < 0 ? 5600 : value.mid(colon + 1).toInt(&ok);
      if (!ok || port < 1 || port > 65535 || o.tcpHost.isEmpty()) {
        *error = QStringLiteral("--tcp: give HOST or HOST:PORT, not %1").arg(value);
        return std::nullopt;
      }
      o.tcpPort = static_cast<quint16>(port);
    } else if (name == QLatin1String("--serial")) {
      o.serialDevice = value;
    } else {
      const std::optional<Language> language = LanguageNamed(value);
      if (!language) {
        *error = QStringLiteral("--lang: give tr or en, not %1").arg(value);
        return std::nullopt;
      }
      o.language = *language;
      languageGiven = true;
    }
  }
  // The environment's language only where the window opens and --lang does not give one.
  if (languageGiven || languageFromEnvironment.isEmpty() || o.help || o.version) return o;
  const std::optional<Language> language = LanguageNamed(languageFromEnvironment);
  if (!language) {
    *error = QStringLiteral("TESSARO_LANG: give tr or en, not %1").arg(languageFromEnvironment);
    return std::nullopt;
  }
  o.language = *language;
  return o;
}

QString WindowUsage() {
  return QStringLiteral(
             "Usage: tessaro-config [--gap MS] [--lang tr|en] [--model M]\n"
             "                      [--tcp HOST[:PORT] | --serial DEVICE]\n\n"
             "  --gap MS            the pause each reader gets after its reply before the next\n"
             "                      request (0-%1 ms, default %2)\n"
             "  --lang tr|en        the window's language: Turkish (the default) or English;\n"
             "                      without this option TESSARO_LANG gives it\n"
             "  --model M           the model chosen when the window opens (TS-20B without it)\n"
             "  --tcp HOST[:PORT]   \"TCPIP Aktif\" ticked, with this address and port (5600)\n"
             "  --serial DEVICE     the serial device that port 1 stands for\n"
             "  --version           print the program's version and exit\n\n"
             "Environment:\n"
             "  TESSARO_LANG        the window's language when --lang does not give it\n"
             "  TESSARO_DB          the records store: another SQLite file, or\n"
             "                      postgresql://user[:password]@host[:port]/dbname\n"
             "  TESSARO_LINE        the name a line's records are kept under (default the\n"
             "                      link: 10.0.0.20:5600, or /dev/ttyUSB0)\n\n"
             "Files:\n"
             "  AccessFile.txt      the access log, beside the program when it may write\n"
             "                      there, else in $XDG_DATA_HOME/tessaro-config\n"
             "  records.sqlite      the records store unless TESSARO_DB names another, in\n"
             "                      $XDG_DATA_HOME/tessaro-config (by default\n"
             "                      ~/.local/share/tessaro-config)\n")
      .arg(kMaxGapMs)
      .arg(kDefaultGapMs);
}

QString WindowVersion() { return QStringLiteral("tessaro-config %1\n").arg(QLatin1String(TESSARO_VERSION)); }

}  // namespace tessaro
