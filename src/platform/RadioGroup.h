#pragma once
// A radio group as a button group numbered 0..n-1 in the order of its items.

#include <QAbstractButton>
#include <QButtonGroup>

// The index of the checked item, -1 when none.
inline int ItemIndex(const QButtonGroup& group)
{
    return group.checkedId();
}

// Checks item index; -1 (or any index without an item) clears the group.
inline void SetItemIndex(QButtonGroup& group, int index)
{
    if (QAbstractButton* button = group.button(index)) {
        button->setChecked(true);
        return;
    }
    // An exclusive group cannot uncheck its last button on its own.
    group.setExclusive(false);
    for (QAbstractButton* b : group.buttons())
        b->setChecked(false);
    group.setExclusive(true);
}

// Numbers the group's items 0..n-1 in the order they were added.
inline void NumberRadioItems(QButtonGroup& group)
{
    const auto buttons = group.buttons();
    for (int i = 0; i < buttons.size(); ++i)
        group.setId(buttons[i], i);
}
