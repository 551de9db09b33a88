import type { EditorAction } from '@/macros/types'
import { delayActionMilliseconds, isDelayAction } from './conversion'

interface Gap {
  /** The action the gap precedes; undefined for the delays after the last action. */
  before: string | undefined
  action: EditorAction | undefined
  /** The action the gap follows; undefined at the head of the list. */
  after: string | undefined
  delays: EditorAction[]
}

function gaps(actions: readonly EditorAction[]): Gap[] {
  const found: Gap[] = []
  let delays: EditorAction[] = []
  let after: string | undefined
  for (const action of actions) {
    if (isDelayAction(action)) {
      delays.push(action)
      continue
    }
    found.push({ before: action.id, action, after, delays })
    delays = []
    after = action.id
  }
  found.push({ before: undefined, action: undefined, after, delays })
  return found
}

/** What an edge carries for a run of delays: a spoilt sum (a unit the list does not know) puts no delay on the edge. */
function edgeMilliseconds(delays: readonly EditorAction[]): number {
  const sum = delays.reduce((total, action) => total + delayActionMilliseconds(action), 0)
  return sum > 0 ? sum : 0
}

/**
 * A graph edge holds one wait, so the list rebuilt from a graph loses what that
 * cannot say: delays after the last action, a disabled or repeated delay, the
 * split of a run of delays. Where the rebuilt list still has the same gap
 * between the same two actions, waiting as long as before, this puts the
 * original delay actions back, so showing a list macro as a graph and storing
 * it again loses nothing. A gap the graph changed keeps its rebuilt delays.
 */
export function restoreListDelays(rebuilt: readonly EditorAction[], previous: readonly EditorAction[]): EditorAction[] {
  const old = new Map<string, Gap>()
  let oldTail: Gap | undefined
  for (const gap of gaps(previous)) {
    if (gap.before === undefined) oldTail = gap
    else old.set(gap.before, gap)
  }
  const result: EditorAction[] = []
  for (const gap of gaps(rebuilt)) {
    const prior = gap.before === undefined ? oldTail : old.get(gap.before)
    const same =
      prior !== undefined &&
      prior.after === gap.after &&
      // No edge holds the delays after the last action: they stay while that action stays last.
      (gap.before === undefined || edgeMilliseconds(prior.delays) === edgeMilliseconds(gap.delays))
    result.push(...(same ? prior.delays : gap.delays))
    if (gap.action) result.push(gap.action)
  }
  return result
}
