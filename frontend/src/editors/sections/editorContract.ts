// What every per-action editor receives and hands back. An editor never
// changes the action it was given: it emits a copy with a new parameters
// object (and usually a new description), and the list replaces the action
// with the same id.

export type Parameters = Record<string, unknown>

/** The members of an editor action the editors read; the rest travel unchanged. */
export interface EditableAction {
  id: string
  type: string
  parameters: Parameters
  description?: string
  repeat?: number
  isEnabled?: boolean
}

/** A parameters object without the keys set to undefined (they are absent once stored). */
export function withoutUndefined(parameters: Parameters): Parameters {
  const clean: Parameters = {}
  for (const [key, value] of Object.entries(parameters)) if (value !== undefined) clean[key] = value
  return clean
}

/** The action to emit: the given one with new parameters and, when given, a new description. */
export function updatedAction<A extends Pick<EditableAction, 'parameters' | 'description'>>(
  action: A,
  parameters: Parameters,
  description?: string,
): A {
  const next = { ...action, parameters: withoutUndefined(parameters) }
  if (description !== undefined) next.description = description
  return next
}

/** Fills the keys that are absent with the given values, keeping every key present. */
export function completeMissing(parameters: Parameters, defaults: Parameters): Parameters {
  const next = { ...parameters }
  for (const [key, value] of Object.entries(defaults)) if (next[key] === undefined) next[key] = value
  return next
}

export function numberOr(value: unknown, fallback: number): number {
  return typeof value === 'number' && Number.isFinite(value) ? value : fallback
}
