/*
 * Shows the file system as a list of one folder's entries and as a drop-down tree of folders.
 * ExplorerModel reads the disk and holds no state; FileListView rebuilds its rows from it, and
 * DirTreeCombo reads each branch when it is first opened. A combo given a list keeps both on the
 * same folder: each side reports its change and compares paths before passing it on, which ends
 * the exchange. kDrivesRoot stands above "/" as the folder whose children are the drives.
 */
#include "platform/ui/file_explorer.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>

#include "platform/base/exception.h"
#include "platform/base/fs.h"
#include "platform/base/strings.h"
#include "platform/ui/guard.h"

namespace ui {
namespace {

// Each tree node carries its full path and whether its subfolders have been read.
constexpr int kPathRole = Qt::UserRole;
constexpr int kFilledRole = Qt::UserRole + 1;

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  // A missing or relative HOME gives an empty string, which Drives leaves out.
  return home && *home == '/' ? base::NormalizePath(home) : std::string();
}

bool IsDrives(const std::string& folder) { return folder == kDrivesRoot; }

bool IsOctal(char c) { return c >= '0' && c <= '7'; }

// The mounts table writes blanks, tabs and backslashes as \ooo.
std::string Decode(const std::string& field) {
  std::string out;
  for (size_t i = 0; i < field.size(); ++i) {
    // The first digit stops at 3 so that the value fits a byte: \377 is 3*64 + 7*8 + 7 = 255.
    // "\040" gives 0*64 + 4*8 + 0 = 32, a blank. A backslash without three such digits is copied
    // as it is.
    if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] >= '0' && field[i + 1] <= '3' &&
        IsOctal(field[i + 2]) && IsOctal(field[i + 3])) {
      out += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0'));
      // Skips the digits; the loop's own step passes the backslash.
      i += 3;
    } else {
      out += field[i];
    }
  }
  return out;
}

bool HoldsPath(const std::string& folder, const std::string& path) {
  // The added slash keeps "/mnt/a" from holding "/mnt/ab". The root is handled apart, because "/"
  // + "/" would be the start of no ordinary path.
  return folder == path || (folder == "/" ? base::StartsWith(path, "/")
                                          : base::StartsWith(path, folder + "/"));
}

// The child of a tree node that lies on the way to path, the longest first.
QTreeWidgetItem* ChildOnPath(QTreeWidgetItem* node, const std::string& path) {
  QTreeWidgetItem* best = nullptr;
  size_t best_length = 0;
  for (int i = 0; i < node->childCount(); ++i) {
    const std::string p = node->child(i)->data(0, kPathRole).toString().toStdString();
    // Drives overlap: for "/media/usb/a" both "/" and "/media/usb" hold the path, and the longer
    // one wins.
    if (HoldsPath(p, path) && p.size() > best_length) {
      best = node->child(i);
      best_length = p.size();
    }
  }
  return best;
}

void SortByName(std::vector<ExplorerEntry>& entries) {
  // Names that compare equal keep the order in which they were listed.
  std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
    return base::CompareText(a.name, b.name) < 0;
  });
}

std::string Join(const std::string& folder, const std::string& name) {
  return folder == "/" ? "/" + name : folder + "/" + name;
}

}  // namespace

namespace ExplorerModel {

// The mask is a list such as "*.cpp; *.h", and one matching pattern is enough. An empty mask
// matches no file, which Subfolders relies on.
bool MatchesFileMask(const std::string& name, const std::string& mask) {
  std::stringstream patterns(mask);
  std::string pattern;
  while (std::getline(patterns, pattern, ';')) {
    pattern = base::Trim(pattern);
    if (!pattern.empty() && base::MatchesMask(name, pattern)) return true;
  }
  return false;
}

std::vector<std::string> MountedVolumes(const std::string& mounts_text) {
  std::vector<std::string> volumes;
  std::stringstream lines(mounts_text);
  std::string line;
  while (std::getline(lines, line)) {
    std::stringstream fields(line);
    std::string device, mount_point;
    if (!(fields >> device >> mount_point)) continue;
    // Decoded only after the line is split at blanks; the other way round, a mount point with a
    // blank in its name would be cut short.
    mount_point = Decode(mount_point);
    const bool user_volume = base::StartsWith(mount_point, "/media/") ||
                             base::StartsWith(mount_point, "/mnt/") ||
                             base::StartsWith(mount_point, "/run/media/");
    // A mount point listed twice is kept once, at its first place.
    if (user_volume && std::find(volumes.begin(), volumes.end(), mount_point) == volumes.end())
      volumes.push_back(mount_point);
  }
  return volumes;
}

std::vector<ExplorerEntry> Drives() {
  std::vector<ExplorerEntry> drives{{"/", "/", true}};
  const std::string home = HomeFolder();
  // A home folder of "/" would repeat the first entry.
  if (!home.empty() && home != "/") drives.push_back({home, home, true});
  std::ifstream mounts("/proc/self/mounts");
  std::stringstream text;
  // If the table cannot be read the text stays empty, and only the root and the home folder are
  // listed.
  text << mounts.rdbuf();
  for (const std::string& volume : MountedVolumes(text.str())) drives.push_back({volume, volume, true});
  return drives;
}

std::vector<ExplorerEntry> List(const std::string& folder, const std::string& mask) {
  // kDrivesRoot is a marker and not a directory, so it must be caught before the disk is read.
  if (IsDrives(folder)) return Drives();
  std::vector<ExplorerEntry> folders;
  std::vector<ExplorerEntry> files;
  try {
    for (const base::DirEntry& e : base::ListDirectory(folder, "*")) {
      if (e.is_directory) {
        folders.push_back({e.name, Join(folder, e.name), true});
      } else if (MatchesFileMask(e.name, mask)) {
        files.push_back({e.name, Join(folder, e.name), false});
      }
    }
  } catch (const std::exception&) {
    // A folder that cannot be read looks like an empty one to the callers; entries already
    // gathered are dropped too.
    return {};
  }
  SortByName(folders);
  SortByName(files);
  // Folders come before files, each group sorted by itself.
  folders.insert(folders.end(), files.begin(), files.end());
  return folders;
}

std::vector<ExplorerEntry> Subfolders(const std::string& folder) {
  std::vector<ExplorerEntry> entries = List(folder, "");
  std::erase_if(entries, [](const ExplorerEntry& e) { return !e.is_folder; });
  return entries;
}

// Climbs one level: "/mnt/usb/" loses its last slash and leads to "/mnt", while "/" and an empty
// path lead to kDrivesRoot, which is its own parent.
std::string Parent(const std::string& folder) {
  if (IsDrives(folder) || folder == "/" || folder.empty()) return kDrivesRoot;
  std::string path = folder;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  const std::string parent = base::ExtractFileDir(path);
  return parent.empty() ? "/" : parent;
}

}  // namespace ExplorerModel

FileListView::FileListView(QWidget* parent) : QListWidget(parent) {
  setViewMode(QListView::ListMode);
  setFlow(QListView::TopToBottom);
  setWrapping(true);
  setResizeMode(QListView::Adjust);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  QObject::connect(this, &QListWidget::itemSelectionChanged, this, [this] { Fire(OnItemChange, this); });
  // Activating a row goes through Enter, which opens folders and ignores files.
  QObject::connect(this, &QListWidget::itemActivated, this,
                   [this](QListWidgetItem* item) { Guard([&] { Enter(row(item)); }); });
  Refresh();
}

void FileListView::SetDirectory(const std::string& folder) {
  directory_ = folder.empty() ? std::string(kDrivesRoot) : folder;
  // The rows are rebuilt before anyone is told, so handlers already see the new folder's entries.
  Refresh();
  Fire(OnDirectoryChange, this);
  emit DirectoryChanged();
}

void FileListView::SetMask(const std::string& mask) {
  mask_ = mask;
  Refresh();
}

void FileListView::SetMultiSelect(bool multi) {
  setSelectionMode(multi ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

void FileListView::Refresh() {
  // Clearing the rows would otherwise report a selection change and run OnItemChange in the middle
  // of the rebuild.
  const QSignalBlocker quiet(this);
  clear();
  entries_ = ExplorerModel::List(directory_, mask_);
  const QIcon folder_icon = style()->standardIcon(QStyle::SP_DirIcon);
  const QIcon file_icon = style()->standardIcon(QStyle::SP_FileIcon);
  // Rows are added in the order of entries_, and the other methods use the row number as an index
  // into it; sorting the widget itself would break that.
  for (const ExplorerEntry& e : entries_) {
    addItem(new QListWidgetItem(e.is_folder ? folder_icon : file_icon, QString::fromStdString(e.name)));
  }
}

void FileListView::Up() { SetDirectory(ExplorerModel::Parent(directory_)); }

void FileListView::Enter(int index) {
  if (index < 0 || index >= Count() || !entries_[static_cast<size_t>(index)].is_folder) return;
  // The argument refers into entries_, which Refresh replaces. SetDirectory copies it into
  // directory_ first and must not read it afterwards.
  SetDirectory(entries_[static_cast<size_t>(index)].path);
}

const ExplorerEntry& FileListView::Entry(int index) const {
  if (index < 0 || index >= Count())
    throw base::Exception("List index out of bounds (" + base::IntToStr(index) + ")");
  return entries_[static_cast<size_t>(index)];
}

bool FileListView::IsSelected(int index) const {
  // item() gives null for an index out of range, which then counts as not selected.
  const QListWidgetItem* it = item(index);
  return it && it->isSelected();
}

void FileListView::SetSelected(int index, bool selected) {
  if (QListWidgetItem* it = item(index)) it->setSelected(selected);
}

std::vector<ExplorerEntry> FileListView::SelectedEntries() const {
  std::vector<ExplorerEntry> chosen;
  // The result follows the order of the rows, not the order of selection.
  for (int i = 0; i < Count(); ++i) {
    if (IsSelected(i)) chosen.push_back(entries_[static_cast<size_t>(i)]);
  }
  return chosen;
}

DirTreeCombo::DirTreeCombo(QWidget* parent)
    : QWidget(parent), text_(new QLineEdit(this)), tree_(new QTreeWidget(this)) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  text_->setReadOnly(true);
  text_->setText(kDrivesRoot);
  auto* button = new QToolButton(this);
  button->setArrowType(Qt::DownArrow);
  layout->addWidget(text_);
  layout->addWidget(button);
  QObject::connect(button, &QToolButton::clicked, this, [this] { Guard([this] { DropDown(); }); });

  // As a popup the tree is a window of its own, not clipped by the combo, and closes on a click
  // outside it.
  tree_->setWindowFlags(Qt::Popup);
  tree_->setHeaderHidden(true);
  tree_->hide();
  QObject::connect(tree_, &QTreeWidget::itemExpanded, this,
                   [this](QTreeWidgetItem* item) { Guard([&] { Fill(item); }); });
  QObject::connect(tree_, &QTreeWidget::itemClicked, this,
                   [this](QTreeWidgetItem* item) { Guard([&] { Choose(item); }); });
}

void DirTreeCombo::SetFileList(FileListView* list) {
  list_ = list;
  if (!list_) return;
  // The list takes over the combo's folder before the signal is connected, so this first change is
  // not echoed back.
  list_->SetDirectory(path_);
  // The combo does not own the list; this keeps list_ from dangling once the list is destroyed.
  QObject::connect(list_, &QObject::destroyed, this, [this] { list_ = nullptr; });
  QObject::connect(list_, &FileListView::DirectoryChanged, this, [this] {
    if (list_ && list_->Directory() != path_) SetSelectedPath(list_->Directory());
  });
}

void DirTreeCombo::SetSelectedPath(const std::string& folder) {
  // path_ must be set before the list is changed: the list emits DirectoryChanged during the call,
  // and the slot stops only because both paths are already equal. When the list moved first, the
  // test below finds them equal and does not set it again.
  path_ = folder.empty() ? std::string(kDrivesRoot) : folder;
  text_->setText(QString::fromStdString(path_));
  if (list_ && list_->Directory() != path_) list_->SetDirectory(path_);
  Fire(OnPathChange, this);
}

QTreeWidgetItem* DirTreeCombo::AddNode(QTreeWidgetItem* parent, const ExplorerEntry& entry) {
  auto* item = new QTreeWidgetItem(parent, QStringList{QString::fromStdString(entry.name)});
  item->setData(0, kPathRole, QString::fromStdString(entry.path));
  item->setData(0, kFilledRole, false);
  // Shows the arrow before the subfolders are known; Fill removes it when there are none.
  item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
  return item;
}

void DirTreeCombo::Fill(QTreeWidgetItem* item) {
  if (item->data(0, kFilledRole).toBool()) return;
  // The flag is set even for an empty folder, so a node is read once in the life of the tree.
  item->setData(0, kFilledRole, true);
  const std::string path = item->data(0, kPathRole).toString().toStdString();
  for (const ExplorerEntry& e : ExplorerModel::Subfolders(path)) AddNode(item, e);
  if (item->childCount() == 0) item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicator);
}

void DirTreeCombo::DropDown() {
  // The tree is built anew at each opening, so folders created or removed since the last one show
  // correctly.
  tree_->clear();
  auto* root = new QTreeWidgetItem(tree_, QStringList{QString(kDrivesRoot)});
  root->setData(0, kPathRole, QString(kDrivesRoot));
  root->setData(0, kFilledRole, false);
  root->setExpanded(true);
  // Filled directly so that the walk below has children to search; if itemExpanded asks for it as
  // well, the flag makes the second call do nothing.
  Fill(root);
  // Opens the branch down to the selected folder, from the drive that holds
  // the longest part of its path.
  QTreeWidgetItem* at = root;
  // For "/media/usb/a" the walk goes from the root to "/media/usb" and then to "/media/usb/a". If
  // a folder on the way no longer exists, it ends at the deepest one found, which becomes the
  // current item.
  while (QTreeWidgetItem* next = ChildOnPath(at, path_)) {
    at = next;
    // Leaves before expanding, so the selected folder itself stays closed.
    if (at->data(0, kPathRole).toString().toStdString() == path_) break;
    at->setExpanded(true);
    Fill(at);
  }
  tree_->setCurrentItem(at);
  // Placed in screen coordinates right below the combo, as wide as it but at least 200 pixels.
  tree_->setGeometry(QRect(mapToGlobal(QPoint(0, height())), QSize(std::max(width(), 200), tree_height_)));
  tree_->show();
}

bool DirTreeCombo::DroppedDown() const { return tree_->isVisible(); }

void DirTreeCombo::Choose(QTreeWidgetItem* item) {
  tree_->hide();
  // Choosing takes the same route as a call from the program, so the text, the list and
  // OnPathChange follow together.
  SetSelectedPath(item->data(0, kPathRole).toString().toStdString());
}

}  // namespace ui
