// Applies the list editor's requests to the active tab's actions. The root view
// hands in how to read and write the list; the pending delay choice of a row
// move lives here so that the dialog and the move agree on what they act on.
import { computed, ref } from 'vue'
import type { EditorAction } from '@/macros'
import { applyDelayChoice, moveDelay, moveRow, needsDelayChoice, type DelayChoice, type RowMove } from './listEdits'

export interface ListEditingOptions {
  read: () => EditorAction[]
  write: (actions: EditorAction[]) => void
  /** The default parameters of a type, honouring the setting that turns them off. */
  defaultParameters: (type: string) => Record<string, unknown>
}

export function createListEditing(options: ListEditingOptions) {
  const { read, write } = options
  const pending = ref<RowMove | null>(null)

  const replace = (id: string, change: (a: EditorAction) => EditorAction) =>
    write(read().map((a) => (a.id === id ? change(a) : a)))

  function moveAction(from: number, to: number) {
    const move = moveRow(read(), from, to)
    if (!move) return
    write(move.actions)
    pending.value = needsDelayChoice(move) ? move : null
  }

  function chooseDelay(choice: DelayChoice) {
    const move = pending.value
    pending.value = null
    if (move) write(applyDelayChoice(read(), move, choice))
  }

  /** Cancel, Escape or a click beside the dialog: the row goes back and the delays are as they were. */
  function cancelDelayChoice() {
    const move = pending.value
    pending.value = null
    if (move) write(move.previous)
  }

  return {
    deleteAction: (id: string) => write(read().filter((a) => a.id !== id)),
    updateAction: (action: EditorAction) => replace(action.id, () => action),
    resetAction: (id: string) =>
      replace(id, (a) => ({ ...a, parameters: { ...options.defaultParameters(a.type) }, repeat: 1, description: '' })),
    toggleActionEnabled: (id: string) => replace(id, (a) => ({ ...a, isEnabled: !(a.isEnabled ?? true) })),
    addAction: (action: EditorAction, index: number) => {
      const list = read()
      const at = Math.max(0, Math.min(index, list.length))
      write([...list.slice(0, at), action, ...list.slice(at)])
    },
    moveAction,
    moveDelay: (from: number, to: number) => write(moveDelay(read(), from, to)),
    delayChoice: computed(() => ({
      isOpen: pending.value !== null,
      hasDelayBefore: (pending.value?.before.length ?? 0) > 0,
      hasDelayAfter: (pending.value?.after.length ?? 0) > 0,
    })),
    chooseDelay,
    cancelDelayChoice,
  }
}

export type ListEditing = ReturnType<typeof createListEditing>
