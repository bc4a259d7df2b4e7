// house: a living room for small helicopters, made by tools/mkscenery/mkscenery.py
SCENERY 200
SKY 350 4 texture/clouds.bmp
GROUND SOLID 8 texture/grass.bmp none
CLOUD 0.7 0.5
FOV 0.08 1.0
CUBE 0.5 0.5 0.5
VIEWER 5 0.2 0.5 1 8
START_POSITION 0.00 -2.50 0.35 0 -3.80 -3.40 1.60
START_POSITION 1.00 0.00 1.07 90 -3.80 -3.40 1.60
POSITION 0 0 0
OBJECT room.obj static 0 0 0 1 0 0 0
