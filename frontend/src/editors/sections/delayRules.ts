// The delay section's choice of fixed or random delay: the keys of the other
// kind go, the chosen kind starts from its defaults.
import type { Parameters } from './editorContract'

export type DelayType = 'fixed' | 'random'

export const DEFAULT_FIXED_DELAY = 100
export const DEFAULT_MIN_DELAY = 10
export const DEFAULT_MAX_DELAY = 100

/** The keys a choice of delay type writes, in order; undefined removes a key. */
export function delayTypeChange(type: DelayType): Parameters {
  if (type === 'fixed') {
    return { fixedDelay: DEFAULT_FIXED_DELAY, minDelay: undefined, maxDelay: undefined, delayType: 'fixed' }
  }
  return { fixedDelay: undefined, minDelay: DEFAULT_MIN_DELAY, maxDelay: DEFAULT_MAX_DELAY, delayType: 'random' }
}
