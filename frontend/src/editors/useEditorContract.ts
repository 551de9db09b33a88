// What every per-action editor is given and how it hands a change back. An
// editor never changes the action it received: it emits a copy with a new
// parameters object (and, when it describes its action, a new description),
// and the list replaces the action with the same id.
import { computed } from 'vue'
import type { EditorAction } from '@/macros'
import { updatedAction, type Parameters } from './sections/editorContract'
import { patched, type ActionInput } from './system/editorAction'

/** The editors of the list's mouse and keyboard rows, which may be laid out on a compact grid. */
export interface GridEditorProps {
  action: EditorAction
  compactGrid?: boolean
}
export interface GridEditorEmits {
  update: [action: EditorAction]
}

/** The system, media and condition editors. */
export interface ActionEditorProps {
  action: ActionInput
}
export interface ActionEditorEmits {
  update: [action: ActionInput]
}

interface EditedAction {
  parameters: Parameters
  description?: string
}

/**
 * `describe`, when given, writes the description of the parameters an update
 * hands back; an editor without one leaves the description as it is unless a
 * call names one.
 */
export function useEditorContract<A extends EditedAction>(
  props: { action: A },
  emit: (event: 'update', action: A) => void,
  describe?: (parameters: Parameters) => string,
) {
  const params = computed<Parameters>(() => props.action.parameters ?? {})

  /** Hands back the action with `next` as all of its parameters; `null` keeps the description. */
  function emitParameters(next: Parameters, description: string | null | undefined = describe?.(next)): void {
    emit('update', updatedAction(props.action, next, description ?? undefined))
  }

  /** Hands back the action with `patch` applied to its parameters (a key patched to undefined goes). */
  function set(patch: Parameters, description?: string): void {
    const next = patched(props.action, patch)
    const described = description ?? describe?.(next.parameters)
    emit('update', described === undefined ? next : { ...next, description: described })
  }

  /** A stored text, or `fallback` when the key holds none. */
  const text = (key: string, fallback = '') => {
    const value = params.value[key]
    return typeof value === 'string' ? value : fallback
  }
  const number = (key: string, fallback: number) => {
    const value = params.value[key]
    return typeof value === 'number' && Number.isFinite(value) ? value : fallback
  }

  return { params, emitParameters, set, text, number }
}
