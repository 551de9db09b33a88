// Mounting an editor the way the list does: every emitted action replaces the
// one shown, so a test can chain changes as a user would.
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import type { Component } from 'vue'
import { i18n } from '@/i18n'
import type { EditorAction } from '@/macros'

export interface EditorHarness {
  wrapper: VueWrapper
  /** The action as the list holds it now. */
  current(): EditorAction
  /** The parameters of the last emitted action (the stored ones). */
  stored(): Record<string, unknown>
  emittedCount(): number
  click(selector: string): Promise<void>
  type(selector: string, text: string, index?: number): Promise<void>
}

export async function mountEditor(
  editor: Component,
  action: EditorAction,
  extraProps: Record<string, unknown> = {},
): Promise<EditorHarness> {
  let current = action
  let count = 0
  const mounted: { wrapper?: VueWrapper } = {}
  const wrapper = mount(editor as never, {
    global: { plugins: [i18n] },
    attachTo: document.body,
    props: {
      action,
      ...extraProps,
      onUpdate: async (next: EditorAction) => {
        count += 1
        current = next
        // An editor that completes its action while mounting emits before the wrapper exists.
        if (mounted.wrapper) await mounted.wrapper.setProps({ action: next } as never)
      },
    } as never,
  }) as VueWrapper
  mounted.wrapper = wrapper
  if (current !== action) await wrapper.setProps({ action: current } as never)
  await flushPromises()
  return {
    wrapper,
    current: () => current,
    stored: () => current.parameters,
    emittedCount: () => count,
    async click(selector) {
      const el = document.body.querySelector<HTMLElement>(selector)
      if (!el) throw new Error(`nothing matches ${selector}`)
      el.click()
      await flushPromises()
    },
    async type(selector, text, index = 0) {
      const el = document.body.querySelectorAll<HTMLInputElement | HTMLTextAreaElement>(selector)[index]
      if (!el) throw new Error(`nothing matches ${selector}`)
      el.value = text
      el.dispatchEvent(new Event('input'))
      el.dispatchEvent(new Event('change'))
      await flushPromises()
    },
  }
}
