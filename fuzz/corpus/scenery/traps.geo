OBJECT box.obj static 0 0 0 1 0 0 0
CUBE 0 0 0
SCENERY -5
FOV nan 1
START_POSITION 1e40 0 0
SKY 99999999999 1 x
 OBJECT box.obj
OBJECT
OBJECT ../../box.obj s 0
