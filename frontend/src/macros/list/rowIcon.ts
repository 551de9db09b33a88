// A list row's icons drawn as one masked element each, in the text colour,
// from the same icon drawings as the rest of the page. An inline SVG costs a
// dozen elements per icon to create, style and lay out, and a long list
// creates rows all the time as it scrolls.
import { h, type Component, type FunctionalComponent, type VNode } from 'vue'

const classes = new WeakMap<object, string>()
let sheet: HTMLStyleElement | null = null
let iconCount = 0

function attributes(props: Record<string, unknown> | null): string {
  return Object.entries(props ?? {})
    .filter(([name, value]) => name !== 'class' && name !== 'key' && value !== undefined && value !== null)
    .map(([name, value]) => `${name}="${String(value).replace(/&/g, '&amp;').replace(/"/g, '&quot;')}"`)
    .join(' ')
}

function markup(node: VNode): string {
  const children = Array.isArray(node.children) ? (node.children as VNode[]).map(markup).join('') : ''
  return `<${String(node.type)} ${attributes(node.props)}>${children}</${String(node.type)}>`
}

/** The drawing of an icon made by a function of its props, as a CSS image. */
export function iconImage(icon: Component): string {
  const node = (icon as unknown as (props: object, context: object) => VNode)(
    { size: 24, color: '#000' },
    { slots: {}, attrs: {}, emit: () => {} },
  )
  return `url("data:image/svg+xml,${encodeURIComponent(markup(node))}")`
}

// One style rule per icon, made the first time a row shows it: the rows then
// carry a class, not the image itself, so styling them reads no image text.
function iconClass(icon: Component): string {
  let name = classes.get(icon)
  if (name === undefined) {
    name = `row-icon-${++iconCount}`
    if (!sheet) {
      sheet = document.createElement('style')
      sheet.dataset.rowIcons = ''
      document.head.appendChild(sheet)
    }
    const image = iconImage(icon)
    sheet.appendChild(document.createTextNode(`.${name}{-webkit-mask-image:${image};mask-image:${image}}`))
    classes.set(icon, name)
  }
  return name
}
/** An icon component that is not a plain function of its props is drawn as it is. */
export const RowIcon: FunctionalComponent<{ icon: Component; size: number }> = (props) =>
  typeof props.icon !== 'function'
    ? h(props.icon, { size: props.size })
    : h('span', {
        class: ['row-icon', iconClass(props.icon)],
        'aria-hidden': 'true',
        style: { width: `${props.size}px`, height: `${props.size}px` },
      })
RowIcon.props = ['icon', 'size']
