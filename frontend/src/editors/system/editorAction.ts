// What the system, condition and media editors share: the action they are
// given, and the one way they hand back a changed copy of it.
import { computed } from 'vue'
import { useSettings } from '@/settings/useSettings'

export type Parameters = Record<string, unknown>

/** The action an editor receives; only the members the editors touch are named. */
export interface ActionInput {
  id: string
  type: string
  parameters: Parameters
  description?: string
  [member: string]: unknown
}

/**
 * A copy of `action` whose parameters are `parameters` with `patch` applied:
 * a key patched to undefined is removed, since the stored JSON keeps no such key.
 * The given action and its parameters object are never changed.
 */
export function patched<A extends Pick<ActionInput, 'parameters' | 'description'>>(
  action: A,
  patch: Parameters,
  description?: string,
): A {
  const parameters: Parameters = { ...(action.parameters ?? {}) }
  for (const [key, value] of Object.entries(patch)) {
    if (value === undefined) delete parameters[key]
    else parameters[key] = value
  }
  const copy = { ...action, parameters }
  if (description !== undefined) copy.description = description
  return copy
}

export function has(parameters: Parameters | undefined, key: string): boolean {
  return (
    parameters !== undefined && parameters !== null && Object.hasOwn(parameters, key) && parameters[key] !== undefined
  )
}

/** Whether editors complete missing keys with their defaults (the "default values" setting). */
export function useDefaultsEnabled() {
  const { defaultValuesEnabled } = useSettings()
  return computed(() => defaultValuesEnabled.value !== false)
}

/** The last part of a path after its final "/" or "\". */
export function baseName(path: unknown): string {
  if (typeof path !== 'string') return ''
  const cut = Math.max(path.lastIndexOf('/'), path.lastIndexOf('\\'))
  return path.slice(cut + 1)
}
