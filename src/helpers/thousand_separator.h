#pragma once
// The amount fields' input filter: only digits are kept and shown grouped by three with ".",
// the cursor always at the end; parseFormattedNumber reads such a text back.
#include <QString>

class QLineEdit;

struct TextEditingValue {
    QString text;
    int selectionStart = 0;
    int selectionEnd = 0;
};

class ThousandSeparatorInputFormatter {
public:
    // The value to show instead of `newValue` after an edit (`oldValue` is not used).
    TextEditingValue formatEditUpdate(const TextEditingValue& oldValue, const TextEditingValue& newValue) const;
    // Applies the filter to every edit the user makes in `field`.
    static void attach(QLineEdit* field);
};

// Removes every "." and "," and reads the rest as a number; 0 when that is not a number.
double parseFormattedNumber(const QString& text);
