// scripts/run.sh on a machine without a desktop, with real clients: the script serves
// the gateway's window through an X server with VNC and a window manager. A VNC client
// with the run's password takes the snapshots, xdotool drives the window on the X
// display: a menu is drawn each time it opens, F5 starts the gateway, a dialog has a
// title bar whose close button closes it, Ctrl+C ends the gateway, the window manager
// and the X server. Nothing listens beyond 127.0.0.1 and
// a client without the password is refused. A second run on a folder in use is refused
// and changes nothing in it.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QColor>
#include <QImage>
#include <QSize>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/GatewayProcess.h"
#include "tests/support/TestSite.h"

extern char** environ;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(50ms);
  }
  return true;
}

// Runs a shell command; its exit code, or -1 when it did not exit. Its output in `output`.
int Shell(const std::string& command, std::string* output = nullptr) {
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return -1;
  std::string text;
  char buffer[4096];
  for (std::size_t got; (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, got);
  const int status = pclose(pipe);
  if (output != nullptr) *output = text;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The process ids below `root` (not `root` itself), from /proc.
std::set<pid_t> Descendants(pid_t root) {
  std::map<pid_t, std::vector<pid_t>> children;
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator("/proc", ignored)) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    const auto close = line.rfind(')');  // the command name may hold blanks
    if (close == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 2));
    char state = 0;
    pid_t parent = 0;
    rest >> state >> parent;
    children[parent].push_back(static_cast<pid_t>(std::stol(name)));
  }
  std::set<pid_t> found;
  std::vector<pid_t> todo{root};
  while (!todo.empty()) {
    const pid_t pid = todo.back();
    todo.pop_back();
    for (const pid_t child : children[pid]) {
      if (found.insert(child).second) todo.push_back(child);
    }
  }
  return found;
}

// Whether the process still runs (a zombie has ended).
bool Running(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  const auto close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

std::string CommandName(pid_t pid) {
  std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  std::getline(comm, name);
  return name;
}

// The local addresses ("address:port") of every TCP socket in the listening state
// that one of `pids` holds.
std::vector<std::string> ListeningAddresses(const std::set<pid_t>& pids) {
  std::set<std::string> inodes;
  for (const pid_t pid : pids) {
    std::error_code ignored;
    for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ignored)) {
      const std::string target = fs::read_symlink(fd.path(), ignored).string();
      if (target.rfind("socket:[", 0) == 0) inodes.insert(target.substr(8, target.size() - 9));
    }
  }
  std::vector<std::string> addresses;
  for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    std::ifstream file(table);
    std::string line;
    std::getline(file, line);  // the heading
    while (std::getline(file, line)) {
      std::istringstream fields(line);
      std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
      fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
      if (state != "0A" || inodes.count(inode) == 0) continue;
      const std::string hex = local.substr(0, local.find(':'));
      const int port = std::stoi(local.substr(local.find(':') + 1), nullptr, 16);
      std::string address;
      if (hex.size() == 8) {
        in_addr value{};
        value.s_addr = static_cast<in_addr_t>(std::stoul(hex, nullptr, 16));  // kernel byte order
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &value, text, sizeof text);
        address = text;
      } else {
        in6_addr value{};
        for (int word = 0; word < 4; ++word) {
          const auto part = static_cast<std::uint32_t>(std::stoul(hex.substr(word * 8, 8), nullptr, 16));
          std::memcpy(value.s6_addr + word * 4, &part, 4);
        }
        char text[INET6_ADDRSTRLEN] = {};
        inet_ntop(AF_INET6, &value, text, sizeof text);
        address = std::string("[") + text + "]";
      }
      addresses.push_back(address + ":" + std::to_string(port));
    }
  }
  return addresses;
}

// Whether a listener could take 127.0.0.1:port now.
bool PortFree(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return false;
  const int on = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);  // the clients' closed links may linger
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool free = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && listen(fd, 1) == 0;
  close(fd);
  return free;
}

// Pixels that differ clearly (beyond the snapshots' JPEG noise) in rows [0, rows).
int DifferingPixels(const QImage& a, const QImage& b, int rows) {
  if (a.size() != b.size()) return -1;
  int count = 0;
  for (int y = 0; y < std::min(rows, a.height()); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
      if (std::abs(p.red() - q.red()) > 40 || std::abs(p.green() - q.green()) > 40 ||
          std::abs(p.blue() - q.blue()) > 40) {
        ++count;
      }
    }
  }
  return count;
}

// One run of scripts/run.sh without a desktop, in a session of its own as at a
// terminal, on the test's own build; its output goes to a file beside the folder.
class RunScript {
 public:
  RunScript(const fs::path& folder, const std::string& name,
            const std::map<std::string, std::string>& extra = {})
      : folder_(folder), output_(folder.string() + "." + name + ".out") {
    std::map<std::string, std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
      const std::string text(*entry);
      const auto equals = text.find('=');
      if (equals != std::string::npos) environment[text.substr(0, equals)] = text.substr(equals + 1);
    }
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XAUTHORITY", "TARVEN_ENGINE_SCRIPT"}) {
      environment.erase(name);
    }
    environment["TARVEN_NO_BUILD"] = "1";
    environment["TARVEN_BUILD_DIR"] = TARVEN_BUILD_DIR;
    environment["TARVEN_RUN_DIR"] = folder.string();
    for (const auto& [name, value] : extra) environment[name] = value;
#ifdef TARVEN_SANITIZER_BUILD
    // What other libraries leak on xcb is theirs; the gateway's own leaks still count.
    std::string& leaks = environment["LSAN_OPTIONS"];
    leaks += std::string(leaks.empty() ? "" : ":") + "suppressions=" + TARVEN_SOURCE_DIR + "/tests/e2e/xcb-leaks.supp";
#endif
    std::vector<std::string> texts;
    for (const auto& [name, value] : environment) texts.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (std::string& text : texts) envp.push_back(text.data());
    envp.push_back(nullptr);
    const std::string script = std::string(TARVEN_SOURCE_DIR) + "/scripts/run.sh";
    std::string bash = "bash";
    std::vector<char*> argv{bash.data(), const_cast<char*>(script.c_str()), nullptr};
    const int out = open(output_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int in = open("/dev/null", O_RDONLY | O_CLOEXEC);

    pid_ = fork();
    if (pid_ == 0) {
      setsid();
      signal(SIGINT, SIG_DFL);  // a shell ignores for good what it was started ignoring
      signal(SIGTERM, SIG_DFL);
      sigset_t none;
      sigemptyset(&none);
      sigprocmask(SIG_SETMASK, &none, nullptr);
      dup2(in, 0);
      dup2(out, 1);
      dup2(out, 2);
      execve("/bin/bash", argv.data(), envp.data());
      _exit(127);
    }
    close(out);
    close(in);
  }

  ~RunScript() {
    if (pid_ <= 0 || exit_) return;
    const std::set<pid_t> left = Descendants(pid_);
    kill(pid_, SIGTERM);
    if (!WaitForExit(30s)) {
      kill(-pid_, SIGKILL);
      for (const pid_t pid : left) kill(pid, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  pid_t Pid() const { return pid_; }
  std::string Output() const { return ReadFile(output_); }

  // The exit code, or 128 + the signal; nullopt while it still runs.
  std::optional<int> WaitForExit(std::chrono::milliseconds timeout) {
    WaitFor([&] {
      int status = 0;
      if (!exit_ && waitpid(pid_, &status, WNOHANG) == pid_) {
        exit_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      return exit_.has_value();
    }, timeout);
    return exit_;
  }

  // Waits for the line with the address and the password; false when the script ended.
  bool WaitForAddress(std::chrono::milliseconds timeout) {
    const std::regex line(R"(connect a VNC viewer to 127\.0\.0\.1:(\d+) \(display :(\d+)\), password (\S+))");
    return WaitFor([&] {
      std::smatch match;
      const std::string text = Output();
      if (std::regex_search(text, match, line)) {
        port_ = std::stoi(match[1]);
        display_ = std::stoi(match[2]);
        password_ = match[3];
        return true;
      }
      return WaitForExit(0ms).has_value();
    }, timeout) && port_ > 0;
  }

  int Port() const { return port_; }
  int Display() const { return display_; }
  const std::string& Password() const { return password_; }

  // A command run with the run's X display and cookie.
  std::string OnDisplay(const std::string& command) const {
    return "DISPLAY=:" + std::to_string(display_) + " XAUTHORITY='" + (folder_ / "Xauthority").string() + "' " +
           command;
  }

  // A snapshot through a VNC client with this password file; a null image when refused.
  QImage Snapshot(const fs::path& passwordFile, const std::string& name) const {
    const fs::path file = folder_.string() + "." + name + ".jpg";
    std::error_code ignored;
    fs::remove(file, ignored);
    // The raw encoding: this client's tight decoder waits for ever on some updates.
    const std::string command = "timeout 20 vncsnapshot -quiet -allowblank -encodings raw -passwd '" +
                                passwordFile.string() + "' 127.0.0.1:" + std::to_string(display_) + " '" +
                                file.string() + "' < /dev/null";
    if (Shell(command) != 0) return {};
    return QImage(QString::fromStdString(file.string()));
  }

  // Snapshots until one satisfies `wanted` or 10 s have passed; the last one taken.
  QImage SnapshotWhen(const std::string& name, const std::function<bool(const QImage&)>& wanted) const {
    QImage image;
    WaitFor([&] {
      image = Snapshot(folder_ / "vnc-password", name);
      return image.isNull() || wanted(image);
    }, 10s);
    return image;
  }

  // A snapshot once the screen has stopped changing in rows [0, rows).
  QImage SettledSnapshot(const std::string& name, int rows) const {
    QImage previous = Snapshot(folder_ / "vnc-password", name);
    return SnapshotWhen(name, [&](const QImage& next) {
      const bool settled = DifferingPixels(previous, next, rows) < 50;
      previous = next;
      return settled;
    });
  }

 private:
  fs::path folder_;
  std::string output_;
  pid_t pid_ = -1;
  std::optional<int> exit_;
  int port_ = 0;
  int display_ = 0;
  std::string password_;
};

class HeadlessRun : public ::testing::Test {
 protected:

  // Starts the route and waits for the gateway's main window; the processes of the run.
  std::set<pid_t> StartRoute(RunScript& run, std::string* window) {
    EXPECT_TRUE(run.WaitForAddress(60s)) << run.Output();
    if (run.Port() == 0) return {};
    EXPECT_EQ(run.Port(), 5900 + run.Display());
    EXPECT_TRUE(std::regex_match(run.Password(), std::regex("[A-Za-z0-9]{8}"))) << run.Password();
    // The password file is the owner's alone.
    struct stat status {};
    EXPECT_EQ(stat((site_ / "vnc-password").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);

    std::string ids;
    EXPECT_EQ(Shell(run.OnDisplay("timeout 30 xdotool search --sync --onlyvisible --name '^TarvenGateway \\['"), &ids), 0)
        << ids << run.Output();
    *window = ids.substr(0, ids.find('\n'));
    std::set<pid_t> processes;
    WaitFor([&] {
      processes = Descendants(run.Pid());
      std::set<std::string> names;
      for (const pid_t pid : processes) names.insert(CommandName(pid));
      return names.count("Xvnc") && names.count("openbox") && names.count("TarvenGateway");
    }, 10s);
    return processes;
  }

  // Checks that the script ended as asked and took every program of the run with it.
  void ExpectAllEnded(RunScript& run, const std::set<pid_t>& processes) {
    const std::optional<int> code = run.WaitForExit(60s);
    ASSERT_TRUE(code.has_value()) << run.Output();
    EXPECT_EQ(*code, 0) << run.Output();
    for (const pid_t pid : processes) EXPECT_FALSE(Running(pid)) << pid << " " << CommandName(pid);
    EXPECT_TRUE(PortFree(run.Port()));
    EXPECT_FALSE(fs::exists("/tmp/.X11-unix/X" + std::to_string(run.Display())));
    EXPECT_FALSE(fs::exists("/tmp/.X" + std::to_string(run.Display()) + "-lock"));
  }

  TemporaryFolder folder_{"headless"};
  const fs::path root_ = folder_.Path();
  const fs::path site_ = root_ / "site";
};

TEST_F(HeadlessRun, MenusAreDrawnEveryTimeF5StartsCtrlCEndsEverythingAndOnlyTheLoopbackListens) {
  RunScript run(site_, "first");
  std::string window;
  const std::set<pid_t> processes = StartRoute(run, &window);
  ASSERT_FALSE(window.empty());

  // Maximised by the window manager.
  std::string state;
  Shell(run.OnDisplay("xprop -id " + window + " _NET_WM_STATE"), &state);
  EXPECT_NE(state.find("_NET_WM_STATE_MAXIMIZED_VERT"), std::string::npos) << state;
  EXPECT_NE(state.find("_NET_WM_STATE_MAXIMIZED_HORZ"), std::string::npos) << state;

  // Only the loopback address listens, for every program of the run.
  const std::vector<std::string> loopbackOnly{"127.0.0.1:" + std::to_string(run.Port())};
  EXPECT_EQ(ListeningAddresses(processes), loopbackOnly);

  // The screen is 1280x800; the status bars at its bottom hold the clock, so the rows
  // above them are compared. A drop-down covers far more than its highlighted title
  // alone (about 2,000 pixels), and far less than the screen: a snapshot taken while
  // the whole screen is redrawn is taken again.
  constexpr int kRows = 700;
  constexpr int kDropDown = 8000;
  constexpr int kMostOfTheScreen = 200000;
  const QImage closed = run.SettledSnapshot("closed", kRows);
  ASSERT_FALSE(closed.isNull()) << "the client with the run's password was refused";
  ASSERT_EQ(closed.size(), QSize(1280, 800));
  ASSERT_EQ(Shell(run.OnDisplay("xdotool windowactivate --sync " + window)), 0);
  auto opened = [&](const QImage& image) {
    const int differing = DifferingPixels(closed, image, kRows);
    return differing > kDropDown && differing < kMostOfTheScreen;
  };
  auto shut = [&](const QImage& image) { return DifferingPixels(closed, image, kRows) < 500; };
  // "&TARVEN Gateway": Alt+T opens it, Escape closes it.
  ASSERT_EQ(Shell(run.OnDisplay("xdotool key alt+t")), 0);
  const QImage first = run.SnapshotWhen("first", opened);
  ASSERT_EQ(Shell(run.OnDisplay("xdotool key Escape")), 0);
  const QImage closedAgain = run.SnapshotWhen("closed-again", shut);
  ASSERT_EQ(Shell(run.OnDisplay("xdotool key alt+t")), 0);
  const QImage second = run.SnapshotWhen("second", opened);
  ASSERT_EQ(Shell(run.OnDisplay("xdotool key Escape")), 0);
  ASSERT_FALSE(first.isNull() || closedAgain.isNull() || second.isNull());
  EXPECT_TRUE(opened(first)) << DifferingPixels(closed, first, kRows);
  EXPECT_TRUE(shut(closedAgain)) << DifferingPixels(closed, closedAgain, kRows);
  EXPECT_TRUE(opened(second)) << DifferingPixels(closed, second, kRows);
  // The same drop-down both times.
  EXPECT_LT(DifferingPixels(first, second, kRows), DifferingPixels(closed, first, kRows) / 10);

  // F5 starts the gateway: the start's lines reach the log and the status view.
  const QImage idle = run.SnapshotWhen("idle", shut);
  ASSERT_EQ(Shell(run.OnDisplay("xdotool key F5")), 0);
  EXPECT_TRUE(WaitFor([&] { return HasLinesInOrder(ErrorLogLines(site_), StartRoadLines()); }, 30s))
      << ::testing::PrintToString(ErrorLogLines(site_));
  // Eleven lines of text, at least 3,000 pixels.
  const QImage started =
      run.SnapshotWhen("started", [&](const QImage& image) { return DifferingPixels(idle, image, kRows) > 3000; });
  EXPECT_GT(DifferingPixels(idle, started, kRows), 3000);
  EXPECT_EQ(ListeningAddresses(Descendants(run.Pid())), loopbackOnly) << "with the gateway started";

  // A dialog gets the window manager's title bar, and its close button closes it.
  ASSERT_EQ(Shell(run.OnDisplay("xdotool windowactivate --sync " + window + " key alt+l key h")), 0);
  std::string dialog;
  ASSERT_EQ(Shell(run.OnDisplay("timeout 10 xdotool search --sync --onlyvisible --name '^Connection History Log$'"), &dialog), 0)
      << dialog;
  dialog = dialog.substr(0, dialog.find('\n'));
  std::string frame, geometry;
  Shell(run.OnDisplay("xprop -id " + dialog + " _NET_FRAME_EXTENTS"), &frame);
  Shell(run.OnDisplay("xwininfo -id " + dialog), &geometry);
  std::smatch extents, x, y, width;
  ASSERT_TRUE(std::regex_search(frame, extents, std::regex(R"(= (\d+), (\d+), (\d+), (\d+))"))) << frame;
  const int titleBar = std::stoi(extents[3]);
  EXPECT_GE(titleBar, 12) << frame;
  ASSERT_TRUE(std::regex_search(geometry, x, std::regex(R"(Absolute upper-left X: +(\d+))")) &&
              std::regex_search(geometry, y, std::regex(R"(Absolute upper-left Y: +(\d+))")) &&
              std::regex_search(geometry, width, std::regex(R"(Width: +(\d+))")))
      << geometry;
  // The close button is the title bar's last, at its right end.
  const int closeX = std::stoi(x[1]) + std::stoi(width[1]) - titleBar / 2;
  const int closeY = std::stoi(y[1]) - titleBar / 2;
  ASSERT_EQ(Shell(run.OnDisplay("xdotool mousemove " + std::to_string(closeX) + " " + std::to_string(closeY) +
                                " click 1 mousemove 1200 600")),
            0);
  EXPECT_TRUE(WaitFor([&] {
    return Shell(run.OnDisplay("xdotool search --onlyvisible --name '^Connection History Log$'")) != 0;
  }, 10s)) << "the dialog is still open";

  // A client without the password, or with another one, is refused.
  const fs::path wrong = root_ / "wrong-password";
  ASSERT_EQ(Shell("printf 'wrong123\\n' | vncpasswd -f > '" + wrong.string() + "'"), 0);
  EXPECT_TRUE(run.Snapshot(wrong, "wrong").isNull());
  std::string refused;
  EXPECT_NE(Shell("timeout 20 vncsnapshot -quiet -allowblank -encodings raw 127.0.0.1:" +
                      std::to_string(run.Display()) + " '" + (root_ / "none.jpg").string() + "' < /dev/null",
                  &refused),
            0);
  EXPECT_FALSE(fs::exists(root_ / "none.jpg")) << refused;

  // Ctrl+C at the terminal: SIGINT to the script's process group.
  ASSERT_EQ(kill(-run.Pid(), SIGINT), 0);
  ExpectAllEnded(run, processes);
  EXPECT_TRUE(HasLinesInOrder(ErrorLogLines(site_), {"Successfully Started the ULMA-TARVEN Gateway.",
                                                     "| Thread terminated. |"}))
      << ::testing::PrintToString(ErrorLogLines(site_));
}

// What a second run could touch in the folder: every entry's size and time, the log's too.
std::map<std::string, std::pair<std::uintmax_t, fs::file_time_type>> Listing(const fs::path& folder) {
  std::map<std::string, std::pair<std::uintmax_t, fs::file_time_type>> entries;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::uintmax_t size = entry.is_regular_file() ? entry.file_size() : 0;
    entries[fs::relative(entry.path(), folder).string()] = {size, entry.last_write_time()};
  }
  return entries;
}

TEST_F(HeadlessRun, ASecondRunOnTheFolderIsRefusedAtOnceAndSigtermEndsTheFirstWithADialogOpen) {
  RunScript run(site_, "first");
  std::string window;
  const std::set<pid_t> processes = StartRoute(run, &window);
  ASSERT_FALSE(window.empty());

  const auto before = Listing(site_);
  const auto started = std::chrono::steady_clock::now();
  RunScript second(site_, "second");
  const std::optional<int> code = second.WaitForExit(10s);
  ASSERT_TRUE(code.has_value());
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
  EXPECT_NE(*code, 0);
  const std::string said = second.Output();
  EXPECT_NE(said.find(site_.string() + " is in use"), std::string::npos) << said;
  EXPECT_NE(said.find("TARVEN_RUN_DIR"), std::string::npos) << said;
  EXPECT_EQ(said.find("VNC"), std::string::npos) << said;
  EXPECT_EQ(Listing(site_), before);

  // SIGTERM to the script, with a modal dialog open.
  ASSERT_EQ(Shell(run.OnDisplay("xdotool windowactivate --sync " + window + " key alt+c key Return")), 0);
  std::string dialog;
  ASSERT_EQ(Shell(run.OnDisplay("timeout 10 xdotool search --sync --onlyvisible --name '^Disconnect Client$'"), &dialog), 0)
      << dialog;
  ASSERT_EQ(kill(run.Pid(), SIGTERM), 0);
  ExpectAllEnded(run, processes);
}

// Qt's own vnc platform would serve the window on every address without a password:
// refused before anything is made.
TEST_F(HeadlessRun, QtsOwnVncPlatformIsRefused) {
  RunScript run(site_, "vnc", {{"QT_QPA_PLATFORM", "vnc:port=5977"}});
  const std::optional<int> code = run.WaitForExit(10s);
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(*code, 1);
  const std::string said = run.Output();
  EXPECT_NE(said.find("QT_QPA_PLATFORM=vnc:port=5977 would serve the window on every address"),
            std::string::npos) << said;
  EXPECT_FALSE(fs::exists(site_ / "gateway.db"));
}

}  // namespace
