/*
 * Builds the fixed sample text by appending CR LF to each entry of a table of UTF-8 lines.
 */
#include "core/converter/SampleSketch.h"

#include <QStringList>

QString sampleSketch()
{
    // Empty entries become blank lines; the entries are read as UTF-8 so the Chinese text
    // survives.
    static const char* const lines[] = {
        "示例代码",
        "void setup(){",
        "  Serial.begin(9600);",
        "  pinMode(13, OUTPUT);",
        "  pinMode(2, INPUT_PULLUP);",
        "  Serial.println(\"Corvalen 示例开始\");",
        "}",
        "",
        "int readButton(){",
        "  return digitalRead(2) == LOW;",
        "}",
        "",
        "void blink(int times){",
        "  for (int i = 0; i < times; i++) {",
        "    digitalWrite(13, HIGH);",
        "    delay(200);",
        "    digitalWrite(13, LOW);",
        "    delay(200);",
        "  }",
        "}",
        "",
        "void loop(){",
        "  if (readButton()) {",
        "    Serial.println(\"按键按下\");",
        "    blink(3);",
        "  }",
        "  int value = analogRead(A0);",
        "  Serial.print(\"A0 = \");",
        "  Serial.println(value);",
        "  if (value > 512) {",
        "    digitalWrite(13, HIGH);",
        "  } else {",
        "    digitalWrite(13, LOW);",
        "  }",
        "  delay(500);",
        "}",
    };
    QString text;
    for (const char* line : lines)
        text += QString::fromUtf8(line) + QStringLiteral("\r\n");
    return text;
}
