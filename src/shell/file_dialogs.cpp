/*
 * Runs GTK's choosers and turns their answers into path strings. Both entry points go through
 * ask_once, which builds a fresh dialog, blocks until it is answered and reads the names back. For
 * a save with a filter, run_chooser then completes the name, checks whether that made it an
 * existing file, and shows the chooser again when the user declines to replace it. No state
 * outlives a call.
 */
#include "shell/file_dialogs.h"

#include <cctype>

#include "shell/gobject.h"
#include "shell/save_name.h"

namespace shell {
namespace {

namespace fs = std::filesystem;

// GTK's own words for the question, in the user's language where GTK has them.
const char* gtk_text(const char* text) { return g_dgettext("gtk30", text); }

// "wav" becomes "*.[wW][aA][vV]", so that the filter ignores letter case.
std::string any_case_pattern(const std::string& extension) {
  std::string pattern = "*.";
  for (const char c : extension) {
    // std::isalpha and its kin are undefined for negative values, which a plain char holds for
    // non-ASCII bytes.
    const auto u = static_cast<unsigned char>(c);
    if (std::isalpha(u)) {
      pattern += '[';
      pattern += static_cast<char>(std::tolower(u));
      pattern += static_cast<char>(std::toupper(u));
      pattern += ']';
    } else {
      // Digits and other characters have no case and go in as they are: "mp3" becomes
      // "*.[mM][pP]3".
      pattern += c;
    }
  }
  return pattern;
}

GtkFileChooserAction action_of(ChooserKind kind) {
  switch (kind) {
    case ChooserKind::folder:
      return GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER;
    case ChooserKind::open:
    case ChooserKind::open_several:
      return GTK_FILE_CHOOSER_ACTION_OPEN;
    case ChooserKind::save:
      return GTK_FILE_CHOOSER_ACTION_SAVE;
  }
  // Reached only by a value outside the enumeration.
  return GTK_FILE_CHOOSER_ACTION_OPEN;
}

void add_filter(GtkFileChooser* chooser, const host::FileFilter& filter) {
  // A filter without patterns accepts no file, so an empty list adds none and leaves every file
  // visible.
  if (filter.extensions.empty()) return;
  GtkFileFilter* file_filter = gtk_file_filter_new();
  gtk_file_filter_set_name(file_filter, filter.name.c_str());
  for (const std::string& extension : filter.extensions)
    gtk_file_filter_add_pattern(file_filter, any_case_pattern(extension).c_str());
  // The chooser takes over the new filter's floating reference, so nothing is released here.
  gtk_file_chooser_add_filter(chooser, file_filter);
}

// GTK hands over both the list and the strings in it, so both are freed.
struct FileNamesDeleter {
  void operator()(GSList* names) const { g_slist_free_full(names, g_free); }
};

// One showing of the chooser: the paths as GTK answers them, none when cancelled.
std::vector<fs::path> ask_once(GtkWindow* parent, const ChooserRequest& request,
                               const fs::path& folder, const std::string& name) {
  const bool saving = request.kind == ChooserKind::save;
  // A native chooser belongs to its creator, unlike a GTK window, so Owned has to hold it until
  // the names have been read.
  Owned<GtkFileChooserNative> dialog(
      gtk_file_chooser_native_new(request.title.c_str(), parent, action_of(request.kind),
                                  saving ? "_Save" : "_Open", "_Cancel"));
  auto* chooser = GTK_FILE_CHOOSER(dialog.get());
  if (request.filter != nullptr) add_filter(chooser, *request.filter);
  gtk_file_chooser_set_select_multiple(chooser, request.kind == ChooserKind::open_several);
  if (!folder.empty()) gtk_file_chooser_set_current_folder(chooser, folder.c_str());
  if (saving) {
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    gtk_file_chooser_set_current_name(chooser, name.c_str());
  }
  // Closing the dialog counts as cancelling: any response but accept gives an empty list.
  if (gtk_native_dialog_run(GTK_NATIVE_DIALOG(dialog.get())) != GTK_RESPONSE_ACCEPT) return {};
  const std::unique_ptr<GSList, FileNamesDeleter> names(gtk_file_chooser_get_filenames(chooser));
  std::vector<fs::path> chosen;
  for (const GSList* item = names.get(); item != nullptr; item = item->next)
    chosen.emplace_back(static_cast<const char*>(item->data));
  return chosen;
}

// GTK's overwrite question, for a name that only its added extension makes an existing file.
bool confirm_replace(GtkWindow* parent, const fs::path& path) {
  const std::string name = path.filename().string();
  GText folder(g_filename_display_basename(path.parent_path().c_str()));
  GtkWidget* question = gtk_message_dialog_new(
      parent, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
      GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE,
      gtk_text("A file named “%s” already exists.  Do you want to replace it?"), name.c_str());
  gtk_message_dialog_format_secondary_text(
      GTK_MESSAGE_DIALOG(question),
      gtk_text("The file already exists in “%s”.  Replacing it will overwrite its contents."),
      folder.get());
  gtk_window_set_title(GTK_WINDOW(question), "Replace");
  gtk_dialog_add_button(GTK_DIALOG(question), gtk_text("_Cancel"), GTK_RESPONSE_CANCEL);
  gtk_dialog_add_button(GTK_DIALOG(question), gtk_text("_Replace"), GTK_RESPONSE_ACCEPT);
  gtk_dialog_set_default_response(GTK_DIALOG(question), GTK_RESPONSE_ACCEPT);
  // Closing the question or pressing Escape gives another response and so counts as declining.
  const bool replace = gtk_dialog_run(GTK_DIALOG(question)) == GTK_RESPONSE_ACCEPT;
  // GTK itself owns top-level windows, so the dialog is destroyed explicitly and not held in
  // Owned.
  gtk_widget_destroy(question);
  return replace;
}

bool is_taken(const fs::path& path) {
  std::error_code error;
  // symlink_status does not follow links, so a dangling link also counts as taken. The error_code
  // form keeps a failed lookup from throwing.
  return fs::exists(fs::symlink_status(path, error));
}

}  // namespace

std::optional<std::string> run_chooser(GtkWindow* parent, const ChooserRequest& request) {
  fs::path folder = request.start;
  std::string name = request.suggested;
  // Each round is one showing. With a wav filter, "take" typed in /m becomes /m/take.wav; if that
  // exists and the user declines, the chooser returns in /m with "take.wav" as the name.
  for (;;) {
    const auto answer = ask_once(parent, request, folder, name);
    if (answer.empty()) return std::nullopt;
    const fs::path& chosen = answer.front();
    // Only a save with a filter can have its name changed; other answers go back as GTK gave them.
    if (request.kind != ChooserKind::save || request.filter == nullptr) return chosen.string();
    const fs::path target = with_filter_extension(chosen, *request.filter);
    // GTK has asked about the name as typed; a name its extension turns into another file's
    // is asked about here. Declining goes back to the chooser, as GTK's own question does.
    if (target == chosen || !is_taken(target) || confirm_replace(parent, target))
      return target.string();
    folder = target.parent_path();
    name = target.filename().string();
  }
}

std::vector<std::string> run_files_chooser(GtkWindow* parent, const ChooserRequest& request) {
  std::vector<std::string> paths;
  // No name is suggested, since ask_once uses one only when saving.
  for (const fs::path& chosen : ask_once(parent, request, request.start, {}))
    paths.push_back(chosen.string());
  return paths;
}

}  // namespace shell
