// The shell grows here.
