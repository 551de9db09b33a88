export { useOnboarding, setTourNavigator, COMPLETED_KEY } from './useOnboarding'
export { TOUR_STEPS } from './steps'
export type { TourStep, EditorAction, Placement } from './steps'
