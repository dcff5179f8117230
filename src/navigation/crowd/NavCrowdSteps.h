#pragma once
// The per-agent steps that the crowd update's stages run on their slices of agents.

#include "navigation/crowd/NavCrowd.h"

namespace vireo {

// The (at most 8) most urgent neighbours of the active agent at this place of the active list from the
// neighbour grid, in ascending key order; none for an agent that traverses a link or does not avoid others.
// An agent the grid holds is read from its item there, not from its record.
void gatherNeighbours(int32_t activeIndex, const NavCrowdUpdateContext& context);
// min(limit, the x-z distance to where the path ends) when the end is among the corners or no corners are
// left; limit otherwise.
float distanceToPathEnd(const NavCrowdAgent& agent, float limit);
// Steering and separation. An arriving agent's new position goes to arrivalPosition (arrived true) so that
// the other agents of the stage still see where it stood.
void steerAgent(NavCrowdAgent& agent, const NavCrowdUpdateContext& context, float dt,
                Vector3& arrivalPosition, bool& arrived);
void integrateAgent(NavCrowdAgent& agent, float dt);
// The planned velocity of one agent from its neighbours and nearby walls.
void planAgentVelocity(NavCrowdAgent& agent, const NavCrowdUpdateContext& context,
                       NavAvoidanceSampler& sampler);

} // namespace vireo
