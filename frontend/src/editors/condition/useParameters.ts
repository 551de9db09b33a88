// The condition and comparison editors write no description: every update is
// the action with only its parameters changed.
import { computed } from 'vue'
import { patched, type ActionInput, type Parameters } from '@/editors/system/editorAction'

export const NUMERIC_OPERATORS = ['equals', 'notEquals', 'greaterThan', 'lessThan'] as const
export const TEXT_OPERATORS = ['equals', 'notEquals', 'contains', 'notContains'] as const

export function useParameters(props: { action: ActionInput }, emit: (event: 'update', action: ActionInput) => void) {
  const params = computed<Parameters>(() => props.action.parameters ?? {})
  const set = (patch: Parameters) => emit('update', patched(props.action, patch))
  /** A stored text, or `fallback` when the key holds none. */
  const text = (key: string, fallback = '') => {
    const value = params.value[key]
    return typeof value === 'string' ? value : fallback
  }
  const number = (key: string, fallback: number) => {
    const value = params.value[key]
    return typeof value === 'number' && Number.isFinite(value) ? value : fallback
  }
  return { params, set, text, number }
}
