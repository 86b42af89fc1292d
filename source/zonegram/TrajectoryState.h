// TrajectoryState: the transport state of a channel's trajectory, by the numbers of
// (MatrixRow Trajectory Status <row>). None stands for "nothing received yet"; any other number the
// system sends is kept as it is.
#ifndef ZONEGRAM_TRAJECTORYSTATE_H
#define ZONEGRAM_TRAJECTORYSTATE_H

enum class TrajectoryState : int {
  None = -1,
  Stop = 0,
  Pause = 1,
  Play = 2,
};

#endif
