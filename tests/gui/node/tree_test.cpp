/*
 * Exercises the object tree itself: creating nodes by class name, finding, linking, moving and
 * deleting them, and processing queued messages that can move nodes too. The tests start from a
 * fresh tree made by tinit and compare its shape as text through tdump. Pool counters taken before
 * an operation and compared afterwards show whether nodes and messages were returned. The message
 * tests extend the tree fixture with a recording node class, whose instances note what was
 * delivered to them in a shared list.
 */
#include "nodetest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class Tree : public ::testing::Test {
protected:
    void SetUp() override { tinit(); }
    // Runs after the test body, so a test that damages links on purpose has to repair them before
    // it returns.
    void TearDown() override { EXPECT_TRUE(zrnode_checktree(zrnode_root)); }
};

TEST_F(Tree, StartsWithTheRootAndTheMessageQueue)
{
    ASSERT_NE(zrnode_root, nullptr);
    EXPECT_EQ(tdump(zrnode_root), "zrRoot[zrMessages]");
    EXPECT_TRUE(zrnode_root->flags & zrnode_expanded);
    EXPECT_EQ(zrnode_root->type, &zrnode_class);
    EXPECT_EQ(zrnode_messages->type, &zrmessage_class);
    EXPECT_EQ(zrnode_messages->parent, zrnode_root);
    EXPECT_EQ(tget(zrnode_root, "Parent"), "<null>");
    EXPECT_EQ(zrnode_loadparent, nullptr);
    EXPECT_TRUE(zrnodepool_check());

    // A second start begins afresh, with the same classes and nothing else.
    tmake("zrnode", "extra", zrnode_root);
    zrnode_inittree();
    EXPECT_EQ(tdump(zrnode_root), "zrRoot[zrMessages]");
    // The test classes are registered by tinit, not by the start of the tree, so they are gone
    // until registered again; zrmessage comes with the tree.
    EXPECT_EQ(zrtype_find(&zrtype_class, "tobject"), nullptr);
    EXPECT_NE(zrtype_createbyname(&zrtype_class, "zrmessage"), nullptr);
}

TEST_F(Tree, CreatesByExactNameAndTheNewestRegistrationWins)
{
    zrnode* n = zrtype_createbyname(&zrtype_class, "tobject");
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->type, &tobject_class);
    EXPECT_STREQ(n->Name, "<name>");
    EXPECT_EQ(n->parent, nullptr);

    // Static because nodes and the class list refer to this record by address, and the list still
    // holds it when the test body ends.
    static zrtype again;
    zrtype_construct(&again, "zrnode", &tobject_prototype);
    ASSERT_EQ(zrtype_register(&zrtype_class, &again), 1);
    // The type is the registered record, not tobject_class, even though the prototype is shared
    // with it.
    EXPECT_EQ(zrtype_createbyname(&zrtype_class, "zrnode")->type, &again);

    EXPECT_EQ(zrtype_createbyname(&zrtype_class, "TOBJECT"), nullptr);
    EXPECT_EQ(zrtype_createbyname(&zrtype_class, "nothing"), nullptr);
    // The head's instances would be class records, not nodes.
    EXPECT_EQ(zrtype_createbyname(&zrtype_class, "zrtype"), nullptr);

    // A record linked twice would close a second circle; lookups must still end.
    int32_t inuse = zrnodepool_inuse();
    EXPECT_EQ(zrtype_register(&zrtype_class, &tobject_class), 0);
    EXPECT_EQ(zrtype_register(&zrtype_class, &zrtype_class), 0);
    EXPECT_EQ(zrtype_createbyname(&zrtype_class, "still nothing"), nullptr);
    // Neither the refused registrations nor the failed lookup took memory from the pool.
    EXPECT_EQ(zrnodepool_inuse(), inuse);
}

TEST_F(Tree, FindsTheNodeItselfFirstThenDepthFirst)
{
    // Builds a[x[x] x], with three nodes of the same name, so that the address returned reveals
    // the search order.
    zrnode* a = tmake("zrnode", "a", zrnode_root);
    zrnode* b = tmake("zrnode", "x", a);
    zrnode* c = tmake("zrnode", "x", b);
    zrnode* d = tmake("zrnode", "x", a);
    (void)c;
    (void)d;
    EXPECT_EQ(zrnode_find(zrnode_root, "x"), b);   // before its own child and its sibling
    EXPECT_EQ(zrnode_find(b, "x"), b);
    EXPECT_EQ(zrnode_find(zrnode_root, "zrMessages"), zrnode_messages);
    EXPECT_EQ(zrnode_find(b, "a"), nullptr);       // never above or beside the start
    EXPECT_EQ(zrnode_find(nullptr, "a"), nullptr);
    EXPECT_EQ(zrnode_find(zrnode_root, "nothing"), nullptr);

    EXPECT_EQ(zrnode_isdescendant(c, zrnode_root), 1);
    EXPECT_EQ(zrnode_isdescendant(c, a), 1);
    // A node does not count as its own descendant, so code that must also exclude the node itself
    // needs a separate comparison.
    EXPECT_EQ(zrnode_isdescendant(c, c), 0);
    EXPECT_EQ(zrnode_isdescendant(a, c), 0);
    EXPECT_EQ(zrnode_isdescendant(d, b), 0);
}

TEST_F(Tree, UnlinksAnyChildAndKeepsTheLinksTrue)
{
    const struct {
        const char* which;
        const char* after;
    } cases[] = {{"a", "p[b c]"}, {"b", "p[a c]"}, {"c", "p[a b]"}};
    // Taking out the first, middle and last child covers the parent's first link, the links
    // between neighbours and the parent's last link.
    for (const auto& k : cases) {
        tinit();
        zrnode* p = tmake("zrnode", "p", zrnode_root);
        for (const char* n : {"a", "b", "c"})
            tmake("zrnode", n, p);
        zrnode* n = zrnode_find(p, k.which);
        zrnode_unlink(n);
        EXPECT_EQ(tdump(p), k.after);
        EXPECT_TRUE(zrnode_checktree(zrnode_root));
        EXPECT_EQ(n->parent, nullptr);
        zrnode_insertfirst(p, n);
        EXPECT_EQ(p->first, n);
        // The node is unlinked before it is linked again, since zrnode_insertfirst and
        // zrnode_append are used here on nodes without a parent.
        zrnode_unlink(n);
        zrnode_append(p, n);
        EXPECT_EQ(p->last, n);
        EXPECT_TRUE(zrnode_checktree(zrnode_root));
    }
    zrnode_unlink(zrnode_root);   // no parent: nothing to do
    // The 18 characters are "zrRoot[zrMessages " with the trailing space, which shows that another
    // child still follows the queue.
    EXPECT_EQ(tdump(zrnode_root).substr(0, 18), "zrRoot[zrMessages ");
}

TEST_F(Tree, MoveRefusesEveryReLinkThatWouldBreakTheTree)
{
    zrnode* w = tmake("twidget", "w", zrnode_root);
    zrnode* w2 = tmake("twidget", "w2", w);
    zrnode* o = tmake("tobject", "o", zrnode_root);
    // Created but not linked, so it does not appear in the text of the tree until it is moved
    // below.
    zrnode* m = zrtype_createbyname(&zrtype_class, "zrmessage");
    strcpy(m->Name, "m");
    const std::string before = "zrRoot[zrMessages w[w2] o]";
    ASSERT_EQ(tdump(zrnode_root), before);

    const struct {
        zrnode* node;
        zrnode* parent;
    } refused[] = {
        {w, nullptr},
        {w, w},
        {w, w2},                 // into its own subtree
        {zrnode_root, o},
        {zrnode_root, w2},
        {o, w},                  // no widget under a widget
        {o, zrnode_messages},    // no message
        {w2, zrnode_messages},
        {zrnode_messages, zrnode_messages},
    };
    // A refused move must return 0 before touching a link, which is why both the shape and the
    // consistency are compared after each row.
    for (const auto& r : refused) {
        EXPECT_EQ(zrnode_move(r.node, r.parent, 1), 0) << r.node->Name;
        EXPECT_EQ(tdump(zrnode_root), before);
        EXPECT_TRUE(zrnode_checktree(zrnode_root));
    }

    EXPECT_EQ(zrnode_move(w2, o, 0), 1);              // a widget may sit under any node
    EXPECT_EQ(zrnode_move(m, zrnode_messages, 0), 1);  // an unlinked node is linked
    // Refused on two counts: w2 now lies below o, and o is not a widget while w2 is.
    EXPECT_EQ(zrnode_move(o, w2, 0), 0);               // o holds w2 now
    // The last argument selects the front of the children when 1 and the end when 0. w is already
    // under the root, yet this call moves it ahead of zrMessages.
    EXPECT_EQ(zrnode_move(w, zrnode_root, 1), 1);
    EXPECT_EQ(tdump(zrnode_root), "zrRoot[w zrMessages[m] o[w2]]");
}

// The nodes are released after the hook saw them, so these pointers serve for comparing addresses
// and must not be followed.
std::vector<zrnode*> deleted;
void remember(zrnode* n)
{
    deleted.push_back(n);
}

TEST_F(Tree, DeleteReleasesTheSubtreeAndTellsTheHookOfEachNode)
{
    int32_t inuse = zrnodepool_inuse();
    int32_t blocks = zrnodepool_blockcount();
    zrnode* a = tmake("tobject", "a", zrnode_root);
    zrnode* b = tmake("twidget", "b", a);
    zrnode* c = tmake("zrnode", "c", b);
    zrnode* d = tmake("zrnode", "d", a);
    zrnode* keep = tmake("zrnode", "keep", zrnode_root);
    // Points into the subtree about to go; zrnode_delete has to clear it, or it would refer to
    // released memory.
    zrnode_loadparent = b;

    deleted.clear();
    zrnode_deletehook = remember;
    zrnode_delete(a);
    // Reset at once so that the later deletions here, and those of other tests, do not reach the
    // hook.
    zrnode_deletehook = nullptr;

    // For a[b[c] d] the order is c, b, d, a: a node is reported after its whole subtree, siblings
    // from first to last.
    EXPECT_EQ((std::vector<zrnode*>{c, b, d, a}), deleted);   // children before their parent
    EXPECT_EQ(zrnode_loadparent, nullptr);
    EXPECT_EQ(tdump(zrnode_root), "zrRoot[zrMessages keep]");
    zrnode_delete(keep);
    EXPECT_EQ(zrnodepool_inuse(), inuse);
    EXPECT_EQ(zrnodepool_blockcount(), blocks);
    EXPECT_TRUE(zrnodepool_check());

    // A node outside the pool is unlinked but never handed to the pool.
    tobject onstack;
    zrnode_append(zrnode_root, &onstack);
    // The node must leave the tree before it goes out of scope, because TearDown still walks the
    // tree.
    zrnode_delete(&onstack);
    EXPECT_EQ(zrnodepool_inuse(), inuse);
    EXPECT_EQ(onstack.parent, nullptr);
}

TEST_F(Tree, ConsistencyCheckFindsBrokenLinks)
{
    zrnode* a = tmake("zrnode", "a", zrnode_root);
    zrnode* b = tmake("zrnode", "b", a);
    ASSERT_TRUE(zrnode_checktree(zrnode_root));
    // Each kind of damage is undone before the next, so a failing check can be traced to a single
    // broken link.
    b->parent = zrnode_root;   // claims another parent
    EXPECT_FALSE(zrnode_checktree(zrnode_root));
    b->parent = a;
    a->last = nullptr;
    EXPECT_FALSE(zrnode_checktree(zrnode_root));
    a->last = b;
    // a becomes the child of its own child, so a walk following first would go round forever; the
    // check has to notice and end.
    b->first = b->last = a;    // a cycle
    EXPECT_FALSE(zrnode_checktree(zrnode_root));
    b->first = b->last = nullptr;
}

// Records every message a node sees, then passes it on as every node does.
std::vector<std::string> seen;
struct trecorder : zrnode {
    int32_t message(zrnode* target, int32_t code, void* argument) override
    {
        // Records messages meant for this node and leaves out those addressed to another.
        if (target == this)
            seen.push_back(std::string(Name) + ":" + std::to_string(code));
        // The base class does the real work: without this call, a delivered message with code 1
        // would be recorded but would not move the node.
        return zrnode::message(target, code, argument);
    }
};
trecorder trecorder_prototype;
zrtype trecorder_class;

// Builds a message and appends it, so messages under one parent keep their order of creation. The
// parent is zrnode_messages for a queued message, or another message for a nested one.
zrmessage* queue(zrnode* parent, zrnode* target, int32_t code, void* argument)
{
    auto* m = static_cast<zrmessage*>(zrtype_instantiate(&zrmessage_class));
    m->target = target;
    m->code = code;
    m->argument = argument;
    zrnode_append(parent, m);
    return m;
}

class Messages : public Tree {
protected:
    void SetUp() override
    {
        // The base fixture goes first, since it restarts the tree and would drop a class
        // registered before it.
        Tree::SetUp();
        zrtype_construct(&trecorder_class, "trecorder", &trecorder_prototype);
        zrtype_register(&zrtype_class, &trecorder_class);
        seen.clear();
        a = tmake("trecorder", "a", zrnode_root);
        b = tmake("trecorder", "b", zrnode_root);
        c = tmake("trecorder", "c", b);
        // Taken after the three nodes exist, so the count returns to this value once the messages,
        // and nothing else, are released.
        inuse = zrnodepool_inuse();
    }
    zrnode* a;
    zrnode* b;
    zrnode* c;
    int32_t inuse;
};

TEST_F(Messages, AreProcessedInOrderWithTheirNestedMessagesAndReleased)
{
    // The queue holds 5[6 7[8]] and 9. A message is handled before those nested in it, and these
    // before its next sibling, which gives 5, 6, 7, 8, 9.
    zrmessage* first = queue(zrnode_messages, a, 5, nullptr);
    queue(first, c, 6, nullptr);
    zrmessage* inner = queue(first, b, 7, nullptr);
    queue(inner, a, 8, nullptr);
    queue(zrnode_messages, c, 9, nullptr);
    zrmessage_process(zrnode_messages);
    EXPECT_EQ((std::vector<std::string>{"a:5", "c:6", "b:7", "a:8", "c:9"}), seen);
    EXPECT_EQ(zrnode_messages->first, nullptr);
    EXPECT_EQ(zrnodepool_inuse(), inuse);
}

TEST_F(Messages, MoveTheirTargetByNodeWhenQueuedAndByNameWhenDelivered)
{
    // Queued: the argument is the new parent; the nested messages go with the message.
    zrmessage* move = queue(zrnode_messages, a, 1, c);
    // Nested under a queued move, this message is released without being delivered. The queue
    // performs the move itself, so a does not see code 1 either and the record stays empty.
    queue(move, b, 4, nullptr);
    zrmessage_process(zrnode_messages);
    EXPECT_EQ(tdump(zrnode_root), "zrRoot[zrMessages b[c[a]]]");
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(zrnodepool_inuse(), inuse);

    // Delivered: the argument is a name.
    zrmessage* byname = queue(zrnode_messages, a, 2, nullptr);
    static char broot[] = "zrRoot";
    // The same code nested under a delivered message takes text as its argument, not a node. The
    // move puts a in front of the root's children, ahead of zrMessages.
    queue(byname, a, 1, broot);
    zrmessage_process(zrnode_messages);
    EXPECT_EQ(tdump(zrnode_root), "zrRoot[a zrMessages b[c]]");
    EXPECT_EQ((std::vector<std::string>{"a:2", "a:1"}), seen);
    EXPECT_EQ(zrnodepool_inuse(), inuse);
}

TEST_F(Messages, RefuseMovesThatWouldBreakTheTree)
{
    static char cname[] = "c";
    static char nobody[] = "nobody";
    // Has no target and serves to carry the nested messages, which are still processed.
    zrmessage* holder = queue(zrnode_messages, nullptr, 3, nullptr);
    queue(holder, b, 1, cname);                 // b under its own child
    queue(holder, zrnode_root, 1, cname);       // the root under anything
    queue(holder, a, 1, nobody);                // no such node: a stays
    // Directly in the queue the argument is a node pointer, unlike the names above; mixing the two
    // forms would misread the memory.
    queue(zrnode_messages, b, 1, c);            // queued, into its own subtree
    // A node that is no message in the queue is removed, not read as one.
    zrnode* stray = tmake("tobject", "stray", nullptr);
    // zrnode_move would refuse this place, so the node is put there with zrnode_append, which does
    // not check it.
    zrnode_append(zrnode_messages, stray);
    zrmessage_process(zrnode_messages);
    EXPECT_EQ(tdump(zrnode_root), "zrRoot[zrMessages a b[c]]");
    // The count was taken before stray was made, so equality shows that it went back to the pool
    // along with the messages.
    EXPECT_EQ(zrnodepool_inuse(), inuse);
}

} // namespace
