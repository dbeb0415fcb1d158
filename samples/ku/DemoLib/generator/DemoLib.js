// DemoLib 代码生成
Varnoa.Arduino.demolib_blink = function () { return 'digitalWrite(13, !digitalRead(13));\n'; };
