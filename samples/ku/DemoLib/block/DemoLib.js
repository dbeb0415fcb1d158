// DemoLib 积木定义
Varnoa.Blocks.demolib_blink = { init: function () { this.appendDummyInput().appendField('LED 闪烁'); } };
