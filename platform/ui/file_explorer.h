// The file explorer pair of the Add Pictures and Locate Folder dialogs: a
// directory combo whose drop-down folder tree starts at the virtual root
// "Drives", and a file list in list style that it drives.
//
// Both read the disk through ExplorerModel, which answers synchronously so
// that what a list shows is known as soon as its folder is set. "Drives"
// lists "/", the home folder and the mounted volumes; the parent of "/" is
// "Drives". A mask is a ";"-separated list of wildcard patterns matched
// without regard to case; folders are always listed, before the files.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <QListWidget>
#include <QWidget>

class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;

namespace ui {

inline constexpr char kDrivesRoot[] = "Drives";

struct ExplorerEntry {
  std::string name;  // as shown
  std::string path;  // full path
  bool is_folder = false;
};

namespace ExplorerModel {
bool MatchesFileMask(const std::string& name, const std::string& mask);
// Folders of the folder, then its files that match the mask, each group in
// name order without regard to case. "Drives" gives the drive entries.
// An unreadable folder gives no entries.
std::vector<ExplorerEntry> List(const std::string& folder, const std::string& mask);
std::vector<ExplorerEntry> Subfolders(const std::string& folder);
std::vector<ExplorerEntry> Drives();
// Mount points of removable and extra volumes in a mounts table (the format
// of /proc/self/mounts), octal escapes decoded.
std::vector<std::string> MountedVolumes(const std::string& mounts_text);
std::string Parent(const std::string& folder);
}  // namespace ExplorerModel

class FileListView : public QListWidget {
  Q_OBJECT

 public:
  explicit FileListView(QWidget* parent = nullptr);

  const std::string& Directory() const { return directory_; }
  void SetDirectory(const std::string& folder);
  const std::string& Mask() const { return mask_; }
  void SetMask(const std::string& mask);
  void SetMultiSelect(bool multi);
  // Reads the folder again; no entry stays selected.
  void Refresh();
  // One folder up; from "/" to "Drives".
  void Up();

  int Count() const { return static_cast<int>(entries_.size()); }
  const ExplorerEntry& Entry(int index) const;  // raises when out of range
  bool IsSelected(int index) const;
  void SetSelected(int index, bool selected);
  std::vector<ExplorerEntry> SelectedEntries() const;

  std::function<void(FileListView* sender)> OnItemChange;
  std::function<void(FileListView* sender)> OnDirectoryChange;

 signals:
  // After every change of the folder; the linked combo follows it.
  void DirectoryChanged();

 private:
  void Enter(int row);

  std::string directory_ = kDrivesRoot;
  std::string mask_ = "*";
  std::vector<ExplorerEntry> entries_;
};

class DirTreeCombo : public QWidget {
  Q_OBJECT

 public:
  explicit DirTreeCombo(QWidget* parent = nullptr);

  const std::string& SelectedPath() const { return path_; }
  // Sets the folder and the linked list's folder; OnPathChange runs.
  void SetSelectedPath(const std::string& folder);
  // Links a file list both ways: each follows the other's folder.
  void SetFileList(FileListView* list);
  void SetTreeHeight(int height) { tree_height_ = height; }
  // Drops the folder tree down, opened at the selected folder.
  void DropDown();
  bool DroppedDown() const;
  QTreeWidget* Tree() const { return tree_; }

  std::function<void(DirTreeCombo* sender)> OnPathChange;

 private:
  void Fill(QTreeWidgetItem* item);
  QTreeWidgetItem* AddNode(QTreeWidgetItem* parent, const ExplorerEntry& entry);
  void Choose(QTreeWidgetItem* item);

  std::string path_ = kDrivesRoot;
  QLineEdit* text_;
  QTreeWidget* tree_;
  FileListView* list_ = nullptr;
  int tree_height_ = 240;
};

}  // namespace ui
