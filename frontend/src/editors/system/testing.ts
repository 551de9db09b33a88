// Mounting an editor the way the list editor does: it re-renders with every
// action it emits, so a test sees the parameters a sequence of inputs leaves.
import { mount, type VueWrapper } from '@vue/test-utils'
import { defineComponent, h, nextTick, ref, type Component } from 'vue'
import { i18n } from '@/i18n'
import { installFakeShell, type CommandHandler, type FakeShell } from '@/shell/fake'
import type { ActionInput, Parameters } from './editorAction'

export interface MountedEditor {
  wrapper: VueWrapper
  /** Every action the editor emitted, in order. */
  emitted: ActionInput[]
  readonly action: ActionInput
  readonly parameters: Parameters
}

export function action(type: string, parameters: Parameters = {}, extra: Partial<ActionInput> = {}): ActionInput {
  return { id: 'a1', type, parameters, description: '', repeat: 1, isEnabled: true, ...extra }
}

export async function mountEditor(editor: Component, start: ActionInput): Promise<MountedEditor> {
  const current = ref<ActionInput>(start)
  const emitted: ActionInput[] = []
  const Host = defineComponent({
    setup: () => () =>
      h(editor, {
        action: current.value,
        onUpdate: (next: ActionInput) => {
          emitted.push(next)
          current.value = next
        },
      }),
  })
  const wrapper = mount(Host, { global: { plugins: [i18n] }, attachTo: document.body })
  await flushAll()
  return {
    wrapper,
    emitted,
    get action() {
      return current.value
    },
    get parameters() {
      return current.value.parameters
    },
  }
}

export async function flushAll(): Promise<void> {
  // A macrotask too, so lazily loaded parts have arrived.
  await new Promise((resolve) => setTimeout(resolve, 0))
  for (let i = 0; i < 5; i += 1) {
    await Promise.resolve()
    await nextTick()
  }
}

/** Clicks the choice card holding `value` inside the element matched by `scope`. */
export async function choose(wrapper: VueWrapper, value: string, scope = ''): Promise<void> {
  const cards = wrapper.findAll(`${scope} .option-card[data-value="${value}"]`)
  if (cards.length === 0) throw new Error(`no card ${value} in ${scope || 'the editor'}`)
  await cards[0].trigger('click')
  await flushAll()
}

/** The fake shell with the settings commands the editors' settings read and write. */
export function installEditorShell(commands: Record<string, CommandHandler> = {}): FakeShell {
  return installFakeShell({ commands: { get_all_settings: () => ({}), set_setting: () => null, ...commands } })
}

/** Types into the number field inside `selector` and leaves it, as a user commits a number. */
export async function typeNumber(wrapper: VueWrapper, selector: string, text: string): Promise<void> {
  const field = wrapper.find(`${selector} input`)
  ;(field.element as HTMLInputElement).value = text
  await field.trigger('input')
  await field.trigger('change')
  await flushAll()
}

/** Table rows led by their editor's name, so the test titles read well. */
export function named<R extends unknown[]>(rows: [Component, ...R][]): [string, ...R, Component][] {
  return rows.map(([editor, ...rest]) => [(editor as { __name?: string }).__name ?? 'editor', ...rest, editor])
}
