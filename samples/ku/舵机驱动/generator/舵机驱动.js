// 舵机代码生成
Varnoa.Arduino.servo_write = function () { return 'servo.write(90);\n'; };
