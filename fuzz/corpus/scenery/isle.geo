// isle: an island airfield in a shallow sea, made by tools/mkscenery/mkscenery.py
SCENERY 4000
SKY 350 4 texture/clouds.bmp
GROUND GRASS 8 texture/grass.bmp sea
CLOUD 0.7 0.5
FOV 0.2 5.0
CUBE 10 10 10
VIEWER 5 0.5 1.5 5 300
START_POSITION -140.00 0.00 2.40 0.0 -95.00 -27.00 3.75
START_POSITION -300.00 165.00 20.96 315.0 -312.00 157.00 22.51
START_POSITION 150.00 -250.00 6.73 45.0 130.00 -240.00 7.78
POSITION 0 0 0
OBJECT island.obj static 0 0 0 1 0 0 0
OBJECT runway.obj static 0 0 0 1 0 0 0
OBJECT hangars.obj static 0 0 0 1 0 0 0
OBJECT boxes.obj static 0 0 0 1 0 0 0
OBJECT trees.obj static 0 0 0 1 0 0 0
OBJECT windmill.obj static 0 0 0 1 0 0 0
OBJECT windmillrotor.obj rotor 40 0 1 0 260.00 257.40 33.01
OBJECT pond.obj static 0 0 0 1 0 0 0
