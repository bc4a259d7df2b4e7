SCENERY 4000
SKY 350 4 texture/clouds.bmp
GROUND GRASS 8 texture/grass.bmp unused
CLOUD 0.7 0.5
FOV 0.2 5.0
CUBE 20 20 20
VIEWER 5 0.5 1.5 5 300
START_POSITION 0 0 0.5 0 -10 0 1.7
POSITION 3 0 0
OBJECT box.obj static 0 0 0 1 0 0 0
OBJECT box.obj rotor 90 1 0 0 40 30 12
