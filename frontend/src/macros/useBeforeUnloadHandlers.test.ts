import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { defineComponent, h } from 'vue'
import { mount } from '@vue/test-utils'
import { installFakeShell, type FakeShell } from '@/shell/fake'
import { useBeforeUnloadHandlers, type BeforeUnloadHandler } from './useBeforeUnloadHandlers'

let shell: FakeShell

beforeEach(() => {
  shell = installFakeShell()
})

afterEach(() => {
  shell.uninstall()
})

function owner(handlers: BeforeUnloadHandler[]) {
  return mount(
    defineComponent({
      setup() {
        const { addBeforeUnloadHandler } = useBeforeUnloadHandlers()
        handlers.forEach(addBeforeUnloadHandler)
        return () => h('div')
      },
    }),
  )
}

describe('useBeforeUnloadHandlers', () => {
  it('runs every handler in turn, each awaited, before the window closes', async () => {
    const seen: string[] = []
    let finishFirst: () => void = () => {}
    const wrapper = owner([
      () => new Promise<void>((resolve) => (finishFirst = () => (seen.push('first'), resolve()))),
      async () => {
        seen.push('second')
      },
    ])
    await shell.flush()
    shell.requestClose()
    await shell.flush()
    expect([seen, shell.closed]).toEqual([[], false])
    finishFirst()
    await vi.waitFor(() => expect(shell.closed).toBe(true))
    expect(seen).toEqual(['first', 'second'])
    wrapper.unmount()
  })

  it('lets the window close when a handler fails, and stops listening once unmounted', async () => {
    const wrapper = owner([
      async () => {
        throw new Error('save refused')
      },
    ])
    const logged = vi.spyOn(console, 'error').mockImplementation(() => {})
    await shell.flush()
    expect(shell.closeHandled).toBe(true)
    shell.requestClose()
    await vi.waitFor(() => expect(shell.closed).toBe(true))
    expect(logged).toHaveBeenCalled()
    logged.mockRestore()
    wrapper.unmount()
    await shell.flush()
    expect(shell.closeHandled).toBe(false)
  })
})
