import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { flushPromises, mount } from '@vue/test-utils'
import { defineComponent, h, nextTick } from 'vue'
import { i18n } from '@/i18n'
import { installFakeShell, type FakeShell } from '@/shell/fake'
import { resetEvents } from '@/shell/core'
import { usePositionCapture } from './usePositionCapture'
import ContextMenu from './ContextMenu.vue'
import { useContextMenu } from './useContextMenu'

let shell: FakeShell
afterEach(() => {
  shell?.uninstall()
  resetEvents()
  vi.useRealTimers()
  document.body.innerHTML = ''
})

function owner(enabled = true) {
  const positions: Array<[number, number]> = []
  const Owner = defineComponent({
    setup() {
      usePositionCapture({ isEnabled: enabled, onPositionUpdate: (x, y) => positions.push([x, y]) })
      return () => h('div')
    },
  })
  return { positions, Owner }
}

describe('usePositionCapture', () => {
  let x = 0
  beforeEach(() => {
    x = 0
    vi.useFakeTimers()
  })

  async function start(register: () => unknown = () => ({ success: true })) {
    shell = installFakeShell({
      commands: {
        register_native_shortcut: register,
        unregister_native_shortcut: () => ({ success: true }),
        get_current_mouse_position: () => ({ x: ++x, y: 7 }),
      },
    })
    const o = owner()
    const w = mount(o.Owner)
    await flushPromises()
    return { ...o, w }
  }

  it('binds F1 to the capture target and reads the pointer at once and every 50 ms while F1 is held', async () => {
    const { positions, w } = await start()
    expect(shell.callsOf('register_native_shortcut')).toEqual([
      expect.objectContaining({ shortcut: 'F1', filePath: 'mouse-position-capture', fileName: 'Position Capture' }),
    ])
    shell.emit('shortcut-pressed', { shortcut: 'F1' })
    await flushPromises()
    expect(positions).toEqual([[1, 7]])
    await vi.advanceTimersByTimeAsync(100)
    expect(positions.length).toBe(3)
    shell.emit('shortcut-released', { shortcut: 'F1' })
    await flushPromises()
    await vi.advanceTimersByTimeAsync(200)
    expect(positions.length).toBe(3)
    w.unmount()
    await flushPromises()
    expect(shell.callsOf('unregister_native_shortcut')).toEqual([{ shortcut: 'F1' }])
  })

  it('ignores other shortcuts and falls back to the page keys when F1 cannot be bound', async () => {
    const { positions, w } = await start(() => {
      throw 'taken'
    })
    shell.emit('shortcut-pressed', { shortcut: 'ctrl+a' })
    await flushPromises()
    expect(positions).toEqual([])
    window.dispatchEvent(new KeyboardEvent('keydown', { key: 'F1' }))
    await flushPromises()
    expect(positions).toEqual([[1, 7]])
    window.dispatchEvent(new KeyboardEvent('keyup', { key: 'F1' }))
    await vi.advanceTimersByTimeAsync(200)
    expect(positions.length).toBe(1)
    w.unmount()
    window.dispatchEvent(new KeyboardEvent('keydown', { key: 'F1' }))
    await vi.advanceTimersByTimeAsync(100)
    expect(positions.length).toBe(1)
    expect(shell.callsOf('unregister_native_shortcut')).toEqual([])
  })
})

describe('ContextMenu', () => {
  it('runs an enabled item and closes, skips a disabled one, and closes on Escape', async () => {
    const ran: string[] = []
    const menu = useContextMenu()
    const w = mount(
      defineComponent(
        () => () =>
          h(ContextMenu, {
            items: menu.menuItems.value,
            x: menu.position.value.x,
            y: menu.position.value.y,
            visible: menu.isVisible.value,
            onClose: menu.hide,
          }),
      ),
      { global: { plugins: [i18n] }, attachTo: document.body },
    )
    menu.show(
      [
        { label: 'Off', disabled: true, action: () => ran.push('off') },
        { label: 'Go', action: () => ran.push('go') },
      ],
      5,
      5,
    )
    await nextTick()
    const buttons = document.querySelectorAll<HTMLButtonElement>('[data-test=context-menu] button')
    buttons[0].click()
    expect(menu.isVisible.value).toBe(true)
    buttons[1].click()
    expect(ran).toEqual(['go'])
    expect(menu.isVisible.value).toBe(false)
    menu.show([{ label: 'Go' }], 5, 5)
    await nextTick()
    document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' }))
    expect(menu.isVisible.value).toBe(false)
    w.unmount()
  })
})
