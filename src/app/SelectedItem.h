#pragma once

class EntryBase;
class Project;

// The item at the project list's selected row: a project, or an entry with its project.
struct SelectedItem
{
    Project *project = nullptr;
    EntryBase *entry = nullptr;

    bool isEmpty() const { return project == nullptr && entry == nullptr; }
    bool isProject() const { return project != nullptr && entry == nullptr; }
    bool isEntry() const { return entry != nullptr; }
};
